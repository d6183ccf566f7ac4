<?php
// The lobby's actions: create, poll, peek, join, guestdesc, close, list. Every answer is 200 with ok=1, or
// 200 with ok=0 and an error code the game shows; only a fault of the service itself is a 500.
declare(strict_types=1);

require_once __DIR__ . '/config.php';
require_once __DIR__ . '/leaderboard.php';
require_once __DIR__ . '/limits.php';
require_once __DIR__ . '/reply.php';
require_once __DIR__ . '/store.php';
require_once __DIR__ . '/turn.php';

const LOBBY_VERSION = '1';
const LOBBY_NAME_MAX = 32;
const LOBBY_DESC_MAX = 4095;
// No 0/O or 1/I: codes are read off a screen and typed.
const LOBBY_CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const LOBBY_CODE_LENGTH = 5;
// Stale rows each request removes: more than any request adds, so they never pile up.
const LOBBY_PURGE_BATCH = 50;

/** A refusal the game shows; its message is the error code. */
final class LobbyRefusal extends Exception
{
}

final class LobbyRequest
{
    /**
     * @param array<string, string> $form the request's fields (name[]=x is a field "name[]")
     * @param string $client the client its limits count against (lobby_client_key)
     */
    public function __construct(private array $form, public readonly string $client)
    {
    }

    /** A field, or null when absent. */
    public function field(string $key): ?string
    {
        return $this->form[$key] ?? null;
    }

    public function requireVersion(): void
    {
        if ($this->field('v') !== LOBBY_VERSION) {
            throw new LobbyRefusal('version');
        }
    }

    /** Codes outside the alphabet cannot exist, so they are simply not found. */
    public function code(): string
    {
        $code = $this->field('code') ?? '';
        $pattern = '/^[' . LOBBY_CODE_ALPHABET . ']{' . LOBBY_CODE_LENGTH . '}$/';
        if (preg_match($pattern, $code) !== 1) {
            throw new LobbyRefusal('notfound');
        }
        return $code;
    }

    /** Names are optional (the game shows P1/P2 for none), short, and visible (see lobby_is_visible). */
    public function name(): string
    {
        $name = $this->field('name') ?? '';
        if (strlen($name) > LOBBY_NAME_MAX || !lobby_is_visible($name, ' ')) {
            throw new LobbyRefusal('badname');
        }
        return $name;
    }

    /** An ICE description: multi-line text, never empty, at most LOBBY_DESC_MAX bytes. */
    public function desc(): string
    {
        $desc = $this->field('desc') ?? '';
        if ($desc === '' || strlen($desc) > LOBBY_DESC_MAX || !lobby_is_visible($desc, " \t\r\n")) {
            throw new LobbyRefusal('baddesc');
        }
        return $desc;
    }
}

/**
 * UTF-8 without control, format, private-use or unassigned characters and without blanks other
 * than $blanks: no zero-width or direction-changing characters that would hide or reorder text.
 */
function lobby_is_visible(string $text, string $blanks): bool
{
    return preg_match('/[\p{C}\p{Z}]/u', str_replace(str_split($blanks), '', $text)) === 0;
}

/** A URL-encoded form as the game sends it; a key given twice keeps its last value. */
function lobby_parse_form(string $body): array
{
    $form = [];
    foreach (explode('&', $body) as $pair) {
        if ($pair === '') {
            continue;
        }
        [$key, $value] = array_pad(explode('=', $pair, 2), 2, '');
        $form[urldecode($key)] = urldecode($value);
    }
    return $form;
}

function lobby_token_hash(string $token): string
{
    return hash('sha256', $token);
}

function lobby_new_code(): string
{
    $code = '';
    $last = strlen(LOBBY_CODE_ALPHABET) - 1;
    for ($i = 0; $i < LOBBY_CODE_LENGTH; $i++) {
        $code .= LOBBY_CODE_ALPHABET[random_int(0, $last)];
    }
    return $code;
}

/** The host's own game (or with $column 'guest_token_hash' the guest's), checked against its token in constant time. */
function lobby_owned_game(LobbyStore $store, LobbyRequest $request, int $since, string $column = 'token_hash'): array
{
    $code = $request->code();
    $token = $request->field('token') ?? '';
    $game = $store->find($code, $since);
    if ($game === null) {
        throw new LobbyRefusal('notfound');
    }
    if ($game[$column] === '' || !hash_equals($game[$column], lobby_token_hash($token))) {
        throw new LobbyRefusal('forbidden');
    }
    return $game;
}

/** The game a "poll" asks about when the request carries its host's token; null otherwise. */
function lobby_polled_game(LobbyStore $store, LobbyRequest $request, int $since): ?array
{
    try {
        return lobby_owned_game($store, $request, $since);
    } catch (LobbyRefusal) {
        return null;
    }
}

// Names go into comma-separated room lines; a comma of their own would shift the items.
function lobby_room_line(array $game, int $now): string
{
    $name = str_replace(',', ' ', (string)$game['host_name']);
    return $game['code'] . ',' . $game['mode'] . ',' . $name . ',' . max(0, $now - (int)$game['created_at']);
}

function lobby_handle(LobbyConfig $config, LobbyStore $store, LobbyRequest $request, int $now): LobbyReply
{
    $since = $now - $config->idleSeconds;
    $action = $request->field('action') ?? '';
    $store->purge($since, $now - lobby_longest_window($config), LOBBY_PURGE_BATCH);
    // A host's polls of its own game have a budget of their own; any other poll counts as usual.
    $polled = $action === 'poll' ? lobby_polled_game($store, $request, $since) : null;
    if ($polled !== null) {
        lobby_check_poll_limit($config, $store, $polled['code'], $now);
    } else {
        lobby_check_limits($config, $store, $action, $request->client, $now);
    }
    switch ($action) {
        case 'create':
            $request->requireVersion();
            $mode = $request->field('mode') ?? '';
            if ($mode !== 'coop' && $mode !== 'versus') {
                throw new LobbyRefusal('badmode');
            }
            $name = $request->name();
            $desc = $request->desc();
            $listed = $request->field('public') === '1';
            // Counting and inserting are one step: concurrent creates cannot overshoot the limits.
            $store->lockGames();
            if ($store->countLive($since) >= $config->maxOpenGames) {
                throw new LobbyRefusal('busy');
            }
            if ($config->gamesPerClient > 0 && $store->countLive($since, $request->client) >= $config->gamesPerClient) {
                throw new LobbyRefusal('ratelimit');
            }
            $token = bin2hex(random_bytes(16));
            for ($attempt = 0; $attempt < 20; $attempt++) {
                $code = lobby_new_code();
                if ($store->insert($code, lobby_token_hash($token), $mode, $name, $desc, $listed, $request->client, $now)) {
                    return lobby_ok(['code' => $code, 'token' => $token] + lobby_turn_fields($config, $now, $code, 'h'));
                }
            }
            throw new LobbyRefusal('busy');

        case 'poll':
            $game = $polled ?? lobby_owned_game($store, $request, $since);
            $store->touch($game['code'], $now);
            // A host that got a relay after its first gathering hands in the description with it.
            if ($request->field('desc') !== null && (int)$game['joined'] === 0) {
                $store->replaceHostDesc($game['code'], $request->desc());
            }
            // Fresh relay credentials on every poll: a host that waits longer than they last
            // takes new ones before the old ones run out.
            $relay = lobby_turn_fields($config, $now, $game['code'], 'h');
            if ((int)$game['joined'] === 1) {
                return lobby_ok(['state' => 'joined', 'guestname' => $game['guest_name'], 'guest' => $game['guest_desc']]
                    + $relay);
            }
            return lobby_ok(['state' => 'waiting'] + $relay);

        case 'peek':
            $request->requireVersion();
            $code = $request->code();
            $game = $store->find($code, $since);
            if ($game === null) {
                throw new LobbyRefusal('notfound');
            }
            if ((int)$game['joined'] === 1) {
                throw new LobbyRefusal('full');
            }
            // No relay credentials here: anyone may peek, only a player who joins gets them.
            return lobby_ok(['mode' => $game['mode'], 'name' => $game['host_name'], 'desc' => $game['host_desc']]);

        case 'join':
            $request->requireVersion();
            $code = $request->code();
            $name = $request->name();
            $desc = $request->desc();
            $token = bin2hex(random_bytes(16));
            if ($store->join($code, $name, $desc, lobby_token_hash($token), $now, $since)) {
                // The host's description as it is now: the one peeked at may predate its relay.
                $game = $store->find($code, $since);
                return lobby_ok(['desc' => (string)($game['host_desc'] ?? ''), 'token' => $token]
                    + lobby_turn_fields($config, $now, $code, 'g'));
            }
            throw new LobbyRefusal($store->find($code, $since) === null ? 'notfound' : 'full');

        case 'guestdesc':
            // The joined guest's description with the relayed candidate it could only gather
            // once "join" handed it the relay; the host picks it up on its next poll.
            $game = lobby_owned_game($store, $request, $since, 'guest_token_hash');
            $store->replaceGuestDesc($game['code'], $request->desc());
            return lobby_ok();

        case 'close':
            $game = lobby_owned_game($store, $request, $since);
            $store->delete($game['code']);
            return lobby_ok();

        case 'list':
            $request->requireVersion();
            $rooms = [];
            foreach ($store->listOpen($since, $config->listLimit) as $game) {
                $rooms[] = lobby_room_line($game, $now);
            }
            return lobby_ok([], $rooms);

        default:
            if (in_array($action, LEADERBOARD_ACTIONS, true)) {
                return leaderboard_handle($store, $request, $now);
            }
            throw new LobbyRefusal('badaction');
    }
}

/**
 * One request as one transaction. Refusals commit (their rate counts stay); a fault rolls back.
 * A database connection that broke since the last request (the server restarted) is noticed
 * by the fault, opened afresh and the transaction run once more.
 */
function lobby_serve(LobbyConfig $config, LobbyRequest $request, int $now): LobbyReply
{
    for ($attempt = 1; ; $attempt++) {
        $store = null;
        try {
            $store = LobbyStore::open($config);
            return $store->transaction(static function () use ($config, $store, $request, $now): LobbyReply {
                try {
                    return lobby_handle($config, $store, $request, $now);
                } catch (LobbyRefusal $refusal) {
                    return lobby_fail($refusal->getMessage());
                }
            });
        } catch (PDOException $fault) {
            if ($attempt > 1 || ($store !== null && $store->alive())) {
                throw $fault;
            }
        }
    }
}

/**
 * The body as sent, or null past $limit bytes. Read here rather than by PHP so that the limit
 * holds for chunked bodies too, and so that no body makes PHP log a warning (the deployment
 * turns PHP's own form reading off; with it on, the body is still readable here).
 */
function lobby_read_body(int $limit): ?string
{
    $declared = (string)($_SERVER['CONTENT_LENGTH'] ?? '');
    if ($declared !== '' && (!ctype_digit($declared) || strlen($declared) > 9 || (int)$declared > $limit)) {
        return null;
    }
    $input = fopen('php://input', 'rb');
    $body = $input === false ? '' : (string)stream_get_contents($input, $limit + 1);
    return strlen($body) > $limit ? null : $body;
}

/** Entry point of api.php. */
function lobby_main(): void
{
    ini_set('display_errors', '0');
    if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
        header('Allow: POST');
        lobby_send(lobby_fail('method', 405));
        return;
    }
    try {
        $config = LobbyConfig::load();
        // A submission carries a replay: only it may be larger than other requests.
        $body = lobby_read_body(max($config->maxRequestBytes, LeaderboardConfig::load()->submitBodyBytes()));
        $form = $body === null ? [] : lobby_parse_form($body);
        if ($body === null || (strlen($body) > $config->maxRequestBytes && ($form['action'] ?? '') !== 'submit')) {
            lobby_send(lobby_fail('toolarge'));
            return;
        }
        $client = lobby_client_key(lobby_remote_address($config, $_SERVER));
        lobby_send(lobby_serve($config, new LobbyRequest($form, $client), time()));
    } catch (Throwable $fault) {
        // The class and message say what broke; request fields (tokens) never reach the log.
        error_log('lobby: ' . get_class($fault) . ': ' . $fault->getMessage());
        lobby_send(lobby_fail('server', 500));
    }
}
