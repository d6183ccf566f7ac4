<?php
// Runs the verifier program on one replay under CPU-time, memory and wall-clock limits, without
// network where the system allows it, and turns its report into the entry's verdict.
declare(strict_types=1);

require_once __DIR__ . '/leaderboard_config.php';

/** Seconds a run may seem to end before its ticket allows: the lobby counts whole seconds. */
const VERIFY_CLOCK_SLACK = 2.0;
/** Most bytes of the verifier's report read. */
const VERIFY_REPORT_BYTES = 65536;

/**
 * How to cut the verifier off the network: unshare's new network namespace (as root, or as a
 * user through a user namespace), or nothing when neither works here.
 *
 * @return list<string> the command prefix
 */
function verify_isolation(): array
{
    foreach ([['unshare', '-n', '--'], ['unshare', '-rn', '--']] as $prefix) {
        $process = @proc_open(array_merge($prefix, ['true']), [1 => ['file', '/dev/null', 'w'], 2 => ['file', '/dev/null', 'w']], $pipes);
        if (is_resource($process) && proc_close($process) === 0) {
            return $prefix;
        }
    }
    return [];
}

/**
 * Runs the verifier on $file and returns ['status' => 'exited'|'killed'|'timeout'|'nostart',
 * 'code' => exit code, 'report' => key => value of its output lines].
 */
function verify_run(LeaderboardConfig $config, array $isolation, string $file): array
{
    // sh sets the limits on itself and becomes the verifier: no wrapper process stays behind.
    $limits = 'ulimit -t ' . $config->verifyCpuSeconds . ' && ulimit -v ' . ($config->verifyMemoryMb * 1024)
        . ' && exec "$0" "$@"';
    $command = array_merge($isolation, ['/bin/sh', '-c', $limits, $config->verifier, $file]);
    $process = @proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['file', '/dev/null', 'w']], $pipes);
    if (!is_resource($process)) {
        return ['status' => 'nostart', 'code' => -1, 'report' => []];
    }
    stream_set_blocking($pipes[1], false);
    $output = '';
    $deadline = microtime(true) + $config->verifyWallSeconds;
    $timedOut = false;
    while (true) {
        $read = [$pipes[1]];
        $write = $except = null;
        $left = $deadline - microtime(true);
        if ($left <= 0) {
            $timedOut = true;
            break;
        }
        if (@stream_select($read, $write, $except, (int)$left, (int)(fmod($left, 1.0) * 1e6)) > 0) {
            $chunk = fread($pipes[1], 8192);
            if ($chunk === '' || $chunk === false) {
                if (feof($pipes[1])) {
                    break;
                }
                continue;
            }
            if (strlen($output) < VERIFY_REPORT_BYTES) {
                $output .= $chunk;
            }
        }
    }
    if ($timedOut) {
        proc_terminate($process, 9);
    }
    fclose($pipes[1]);
    // proc_close waits for the process; after SIGKILL that is at once.
    $status = proc_get_status($process);
    while ($status['running']) {
        usleep(10000);
        $status = proc_get_status($process);
    }
    proc_close($process);
    $report = [];
    foreach (explode("\n", substr($output, 0, VERIFY_REPORT_BYTES)) as $line) {
        $pair = explode('=', rtrim($line, "\r"), 2);
        if (count($pair) === 2) {
            $report[$pair[0]] = $pair[1];
        }
    }
    if ($timedOut) {
        return ['status' => 'timeout', 'code' => -1, 'report' => $report];
    }
    if ($status['signaled']) {
        return ['status' => 'killed', 'code' => -1, 'report' => $report];
    }
    return ['status' => 'exited', 'code' => $status['exitcode'], 'report' => $report];
}

/**
 * The verdict on an entry from its verifier run: ['verified', '', level], ['rejected', reason,
 * level], or null when the run said nothing usable (crash, timeout, no report) and the job is
 * to be tried again.
 */
function verify_judge(array $entry, array $run): ?array
{
    $report = $run['report'];
    $result = $report['result'] ?? '';
    if ($run['status'] !== 'exited' || !in_array($result, ['verified', 'diverged', 'badfile', 'version', 'unsupported'], true)) {
        return null;
    }
    $level = (int)($report['level'] ?? 0);
    $detail = $report['detail'] ?? '';
    switch ($result) {
        case 'badfile':
            return ['rejected', 'badreplay: ' . $detail, 0];
        case 'version':
            return ['rejected', 'version: ' . ($report['version'] ?? ''), 0];
        case 'unsupported':
            return ['rejected', 'unsupported: ' . $detail, 0];
        case 'diverged':
            return ['rejected', 'diverged: ' . $detail, $level];
    }
    if ($run['code'] !== 0) {
        return null;
    }
    if (($report['ended'] ?? '0') !== '1') {
        return ['rejected', 'unfinished', $level];
    }
    if (($report['god'] ?? '0') !== '0') {
        return ['rejected', 'god', $level];
    }
    if (($report['mode'] ?? '') !== $entry['mode']) {
        return ['rejected', 'mode', $level];
    }
    if (strtolower($report['seed'] ?? '') !== $entry['seed']) {
        return ['rejected', 'seed', $level];
    }
    if (($report['score'] ?? '') !== (string)$entry['score']) {
        return ['rejected', 'score: the replay makes ' . ($report['score'] ?? '?'), $level];
    }
    $seconds = (float)($report['seconds'] ?? 'INF');
    if (!is_finite($seconds) || (int)$entry['issued_at'] + $seconds - VERIFY_CLOCK_SLACK > (int)$entry['submitted_at']) {
        return ['rejected', 'tooearly', $level];
    }
    return ['verified', '', $level];
}
