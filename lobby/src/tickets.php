<?php
// Run tickets: signed by the lobby at match start, they carry the match seed the run must use and
// the time the run could have started at the earliest. A run submitted with its ticket is
// checked against both: a replay played for another seed, or one that ends sooner after the
// ticket than its own play time, was not played in that time.
declare(strict_types=1);

const TICKET_VERSION = '1';

/** A fresh ticket: [ticket text, seed as 16 hex digits]. */
function ticket_issue(string $secret, string $mode, int $now): array
{
    $seed = bin2hex(random_bytes(8));
    $payload = TICKET_VERSION . '.' . $mode . '.' . $now . '.' . $seed;
    return [$payload . '.' . hash_hmac('sha256', $payload, $secret), $seed];
}

/**
 * The ticket's fields, or null when it is not one of ours: ['mode', 'issued', 'seed'].
 * Expiry is the caller's business.
 */
function ticket_read(string $secret, string $ticket): ?array
{
    if (preg_match('/^(1)\.(solo|coop)\.(\d{1,12})\.([0-9a-f]{16})\.([0-9a-f]{64})$/', $ticket, $m) !== 1) {
        return null;
    }
    $payload = $m[1] . '.' . $m[2] . '.' . $m[3] . '.' . $m[4];
    if (!hash_equals(hash_hmac('sha256', $payload, $secret), $m[5])) {
        return null;
    }
    return ['mode' => $m[2], 'issued' => (int)$m[3], 'seed' => $m[4]];
}
