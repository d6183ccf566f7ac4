<?php
// A leaderboard verifier worker: claims queued runs one at a time, re-plays each with the verifier
// program (see verifier.php for its limits) and marks the entry verified or rejected. Any number
// of workers, on any number of machines sharing a PostgreSQL database, may run at once. A worker
// that dies mid-job leaves the job to the others once its lease runs out.
//
//   php lobby/bin/worker.php [--once | --drain] [--idle SECONDS]
//     --once   verify at most one run, then exit
//     --drain  verify until the queue has nothing available, then exit
//     --idle   seconds between looks at an empty queue (default 2)
//
// Settings as the lobby's (lobby/lobby.ini, LUMIVEX_LOBBY_*): dsn, ticket_secret, verifier,
// verify_cpu_seconds, verify_memory_mb, verify_wall_seconds, verify_lease_seconds, verify_attempts.
declare(strict_types=1);

require_once dirname(__DIR__) . '/src/service.php';
require_once dirname(__DIR__) . '/src/verifier.php';

/** One job: true when there was one. */
function worker_step(LobbyConfig $lobby, LeaderboardConfig $config, array $isolation): bool
{
    $store = LobbyStore::open($lobby);
    $now = time();
    $job = $store->transaction(static function () use ($store, $config, $now): ?array {
        return (new LeaderboardStore($store))->claim($now, $now + $config->verifyLeaseSeconds);
    });
    if ($job === null) {
        // Idle time: rejected runs have told their players by now.
        $store->transaction(static function () use ($store, $config, $now): void {
            (new LeaderboardStore($store))->purgeRejected($now - $config->rejectedDays * 86400);
        });
        return false;
    }
    $entry = $job['entry'];
    $id = (int)$entry['id'];
    $verdict = null;
    if ($job['attempts'] > $config->verifyAttempts) {
        $verdict = ['rejected', 'unverifiable', 0];
    } else {
        $file = tempnam(sys_get_temp_dir(), 'lumivex-replay-');
        if ($file === false || file_put_contents($file, $entry['replay']) !== strlen($entry['replay'])) {
            throw new RuntimeException('cannot write the replay to a temporary file');
        }
        try {
            $started = microtime(true);
            $run = verify_run($config, $isolation, $file);
            $verdict = verify_judge($entry, $run);
            fprintf(STDERR, "worker: entry %d: %s in %.2f s%s\n", $id, $run['status'], microtime(true) - $started,
                    $verdict === null ? ', to be tried again' : ' -> ' . $verdict[0] . ($verdict[1] !== '' ? ' (' . $verdict[1] . ')' : ''));
        } finally {
            @unlink($file);
        }
    }
    $store->transaction(static function () use ($store, $job, $id, $verdict): void {
        $board = new LeaderboardStore($store);
        $now = time();
        if ($verdict === null) {
            $board->release($id, $job['claim'], $now);
        } elseif (!$board->decide($id, $job['claim'], $verdict[0], $verdict[1], $verdict[2], $now)) {
            fprintf(STDERR, "worker: entry %d was taken over by another worker\n", $id);
        }
    });
    return true;
}

function worker_main(array $argv): int
{
    $mode = 'loop';
    $idle = 2;
    for ($i = 1; $i < count($argv); $i++) {
        if ($argv[$i] === '--once' || $argv[$i] === '--drain') {
            $mode = substr($argv[$i], 2);
        } elseif ($argv[$i] === '--idle' && isset($argv[$i + 1]) && ctype_digit($argv[$i + 1])) {
            $idle = max(1, (int)$argv[++$i]);
        } else {
            fwrite(STDERR, "usage: php worker.php [--once | --drain] [--idle SECONDS]\n");
            return 2;
        }
    }
    $lobby = LobbyConfig::load();
    $config = LeaderboardConfig::load();
    if (!$config->enabled()) {
        fwrite(STDERR, "worker: no ticket_secret of 32 characters or more is set: the leaderboard is off\n");
        return 2;
    }
    if (!is_executable($config->verifier)) {
        fwrite(STDERR, "worker: the verifier {$config->verifier} is not an executable file\n");
        return 2;
    }
    $isolation = verify_isolation();
    if ($isolation === []) {
        fwrite(STDERR, "worker: no network namespace can be made here: the verifier runs with CPU and memory limits only\n");
    }
    while (true) {
        try {
            $worked = worker_step($lobby, $config, $isolation);
        } catch (PDOException $fault) {
            // The database went away: try again later, as the lease keeps the job safe.
            fwrite(STDERR, 'worker: database: ' . $fault->getMessage() . "\n");
            $worked = false;
        }
        if ($mode === 'once' || ($mode === 'drain' && !$worked)) {
            return 0;
        }
        if (!$worked) {
            sleep($idle);
        }
    }
}

exit(worker_main($argv));
