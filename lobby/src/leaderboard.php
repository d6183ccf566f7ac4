<?php
// The leaderboard's actions: ticket (at match start), submit (a run with its replay), status (of
// one's own submission), scores (verified entries only) and replay (of a verified entry).
// Submitted runs wait in a queue until a verifier worker (lobby/bin/worker.php) has re-played them.
declare(strict_types=1);

require_once __DIR__ . '/leaderboard_config.php';
require_once __DIR__ . '/leaderboard_store.php';
require_once __DIR__ . '/tickets.php';

const LEADERBOARD_ACTIONS = ['ticket', 'submit', 'status', 'scores', 'replay'];
const LEADERBOARD_MODES = ['solo', 'coop'];
const LEADERBOARD_WEEK_SECONDS = 7 * 86400;
const REPLAY_MAGIC = 'LVXR';

/** Strict base64url without padding: what the game sends, and nothing else. */
function leaderboard_base64url_decode(string $text): ?string
{
    if (preg_match('/^[A-Za-z0-9_-]*$/', $text) !== 1 || strlen($text) % 4 === 1) {
        return null;
    }
    $bytes = base64_decode(strtr($text, '-_', '+/'), true);
    return $bytes === false ? null : $bytes;
}

function leaderboard_base64url_encode(string $bytes): string
{
    return rtrim(strtr(base64_encode($bytes), '+/', '-_'), '=');
}

function leaderboard_mode(LobbyRequest $request): string
{
    $mode = $request->field('mode') ?? '';
    if (!in_array($mode, LEADERBOARD_MODES, true)) {
        throw new LobbyRefusal('badmode');
    }
    return $mode;
}

/** A positive decimal number of at most $digits digits, else the refusal $error. */
function leaderboard_number(LobbyRequest $request, string $key, int $digits, string $error): int
{
    $text = $request->field($key) ?? '';
    if (preg_match('/^[1-9]\d{0,' . ($digits - 1) . '}$/', $text) !== 1) {
        throw new LobbyRefusal($error);
    }
    return (int)$text;
}

function leaderboard_limit(LobbyStore $store, string $bucket, int $limit, int $window, string $client, int $now): void
{
    if ($limit > 0 && $store->hit($bucket . ':' . $client, $now, $window) > $limit) {
        throw new LobbyRefusal('ratelimit');
    }
}

/** One of the leaderboard's actions; the lobby's own limits have been counted already. */
function leaderboard_handle(LobbyStore $store, LobbyRequest $request, int $now): LobbyReply
{
    $config = LeaderboardConfig::load();
    $request->requireVersion();
    if (!$config->enabled()) {
        throw new LobbyRefusal('noleaderboard');
    }
    $board = new LeaderboardStore($store);
    switch ($request->field('action')) {
        case 'ticket':
            $mode = leaderboard_mode($request);
            leaderboard_limit($store, 'ticket', $config->ticketLimit, $config->ticketWindowSeconds, $request->client, $now);
            [$ticket, $seed] = ticket_issue($config->ticketSecret, $mode, $now);
            return lobby_ok(['ticket' => $ticket, 'seed' => $seed, 'issued' => (string)$now,
                             'expires' => (string)($now + $config->ticketSeconds)]);

        case 'submit':
            leaderboard_limit($store, 'submit', $config->submitLimit, $config->submitWindowSeconds, $request->client, $now);
            $ticket = ticket_read($config->ticketSecret, $request->field('ticket') ?? '');
            if ($ticket === null) {
                throw new LobbyRefusal('badticket');
            }
            if ($now > $ticket['issued'] + $config->ticketSeconds) {
                throw new LobbyRefusal('expired');
            }
            if (leaderboard_mode($request) !== $ticket['mode']) {
                throw new LobbyRefusal('badmode');
            }
            $name = $request->name();
            if ($name === '') {
                throw new LobbyRefusal('badname');
            }
            $score = leaderboard_number($request, 'score', 10, 'badscore');
            if ($score > 2147483647) {
                throw new LobbyRefusal('badscore');
            }
            $replay = leaderboard_base64url_decode($request->field('replay') ?? '');
            if ($replay === null || !str_starts_with($replay, REPLAY_MAGIC)) {
                throw new LobbyRefusal('badreplay');
            }
            if (strlen($replay) > $config->maxReplayBytes) {
                throw new LobbyRefusal('toolarge');
            }
            if ($board->seedUsed($ticket['seed'])) {
                throw new LobbyRefusal('ticketused');
            }
            if ($board->queued() >= $config->maxQueued) {
                throw new LobbyRefusal('busy');
            }
            $id = $board->submit($ticket['seed'], $ticket['mode'], $name, $score, $ticket['issued'], $now,
                                 $request->client, $replay);
            return lobby_ok(['id' => (string)$id, 'state' => 'queued']);

        case 'status':
            $entry = $board->entry(leaderboard_number($request, 'id', 18, 'notfound'));
            if ($entry === null) {
                throw new LobbyRefusal('notfound');
            }
            $fields = ['state' => $entry['state'], 'reason' => $entry['reason']];
            if ($entry['state'] === 'verified') {
                $fields['rank'] = (string)$board->rank($entry['mode'], 0, $entry['name']);
            }
            return lobby_ok($fields);

        case 'scores':
            $mode = leaderboard_mode($request);
            $period = $request->field('period') ?? 'all';
            if ($period !== 'all' && $period !== 'week') {
                throw new LobbyRefusal('badperiod');
            }
            $since = $period === 'week' ? $now - LEADERBOARD_WEEK_SECONDS : 0;
            $entries = $board->top($mode, $since, $config->scoresLimit);
            $fields = ['count' => (string)count($entries)];
            foreach ($entries as $i => $entry) {
                $n = $i + 1;
                $fields["id$n"] = (string)$entry['id'];
                $fields["name$n"] = $entry['name'];
                $fields["score$n"] = (string)$entry['score'];
                $fields["level$n"] = (string)$entry['level'];
                $fields["when$n"] = (string)$entry['submitted_at'];
            }
            $name = $request->field('name');
            if ($name !== null && $name !== '') {
                $fields['rank'] = (string)$board->rank($mode, $since, $request->name());
            }
            return lobby_ok($fields);

        case 'replay':
            $id = leaderboard_number($request, 'id', 18, 'notfound');
            $entry = $board->entry($id);
            $replay = $board->replay($id, 'verified');
            if ($entry === null || $replay === null) {
                throw new LobbyRefusal('notfound');
            }
            return lobby_ok(['mode' => $entry['mode'], 'name' => $entry['name'], 'score' => (string)$entry['score'],
                             'replay' => leaderboard_base64url_encode($replay)]);
    }
    throw new LobbyRefusal('badaction');
}
