<?php
// Leaderboard settings, from the same settings file and environment variables as the lobby's.
declare(strict_types=1);

require_once __DIR__ . '/config.php';

final class LeaderboardConfig
{
    /**
     * Key of the run tickets' signatures. No built-in value: without one of at least 32
     * characters the leaderboard is off and its actions answer "noleaderboard".
     */
    public string $ticketSecret = '';
    /** How long after it was issued a ticket's run may still be submitted (the longest run). */
    public int $ticketSeconds = 14400;
    /** Largest replay accepted, in bytes (before base64). */
    public int $maxReplayBytes = 1048576;
    /** Per-client limits of tickets and submissions, like the lobby's own; 0 turns one off. */
    public int $ticketLimit = 60;
    public int $ticketWindowSeconds = 600;
    public int $submitLimit = 10;
    public int $submitWindowSeconds = 600;
    /** Runs waiting for a verifier at once before "submit" answers "busy". */
    public int $maxQueued = 1000;
    /** Days a rejected run (and its replay) is kept for its player's "status" before it goes. */
    public int $rejectedDays = 2;
    /** Most entries in one "scores" answer and on the scores page. */
    public int $scoresLimit = 20;
    /** The verifier program; default lobby/bin/lumivex-verify (a copy of or link to the build's). */
    public string $verifier;
    /** Limits of one verifier run: CPU seconds, address space in MiB, wall-clock seconds. */
    public int $verifyCpuSeconds = 60;
    public int $verifyMemoryMb = 512;
    public int $verifyWallSeconds = 120;
    /** A claimed job returns to the queue this long after its claim unless finished. */
    public int $verifyLeaseSeconds = 300;
    /** Runs of one job (crashes, timeouts) before it is rejected as unverifiable. */
    public int $verifyAttempts = 3;

    private const KEYS = [
        'ticket_secret' => 'string', 'ticket_seconds' => 'int', 'max_replay_bytes' => 'int',
        'ticket_limit' => 'int', 'ticket_window_seconds' => 'int', 'submit_limit' => 'int',
        'submit_window_seconds' => 'int', 'max_queued' => 'int', 'rejected_days' => 'int',
        'scores_limit' => 'int', 'verifier' => 'string',
        'verify_cpu_seconds' => 'int', 'verify_memory_mb' => 'int', 'verify_wall_seconds' => 'int',
        'verify_lease_seconds' => 'int', 'verify_attempts' => 'int',
    ];
    private const MIN_SECRET_BYTES = 32;

    public function __construct()
    {
        $this->verifier = dirname(__DIR__) . '/bin/lumivex-verify';
    }

    public static function load(): LeaderboardConfig
    {
        $config = new LeaderboardConfig();
        lobby_apply_settings($config, self::KEYS, lobby_setting_values(array_keys(self::KEYS)));
        $config->scoresLimit = max(1, min(100, $config->scoresLimit));
        $config->verifyAttempts = max(1, $config->verifyAttempts);
        return $config;
    }

    public function enabled(): bool
    {
        return strlen($this->ticketSecret) >= self::MIN_SECRET_BYTES;
    }

    /** Largest request body of a submission: the replay in base64 and the other fields. */
    public function submitBodyBytes(): int
    {
        return intdiv($this->maxReplayBytes + 2, 3) * 4 + 4096;
    }
}
