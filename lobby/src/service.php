<?php
// The lobby's actions: create, poll, peek, join, close, list. Every answer is 200 with ok=1, or
// 200 with ok=0 and an error code the game shows; only a fault of the service itself is a 500.
declare(strict_types=1);

require_once __DIR__ . '/config.php';
require_once __DIR__ . '/reply.php';
require_once __DIR__ . '/store.php';
require_once __DIR__ . '/turn.php';

const LOBBY_VERSION = '1';
const LOBBY_NAME_MAX = 32;
const LOBBY_DESC_MAX = 4095;
// No 0/O or 1/I: codes are read off a screen and typed.
const LOBBY_CODE_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
const LOBBY_CODE_LENGTH = 5;

/** A refusal the game shows; its message is the error code. */
final class LobbyRefusal extends Exception
{
}

final class LobbyRequest
{
    /** @param array<string, mixed> $form */
    public function __construct(private array $form, public readonly string $client)
    {
    }

    /** A string field, or null when absent or not a plain value (name[]=x and the like). */
    public function field(string $key): ?string
    {
        $value = $this->form[$key] ?? null;
        return is_string($value) ? $value : null;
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

    /** Names are optional (the game shows P1/P2 for none), short, and free of control characters. */
    public function name(): string
    {
        $name = $this->field('name') ?? '';
        if (strlen($name) > LOBBY_NAME_MAX || !lobby_is_utf8($name) || preg_match('/[\x00-\x1f\x7f]/', $name) === 1) {
            throw new LobbyRefusal('badname');
        }
        return $name;
    }

    /** An ICE description: multi-line text, never empty, at most LOBBY_DESC_MAX bytes. */
    public function desc(): string
    {
        $desc = $this->field('desc') ?? '';
        if ($desc === '' || strlen($desc) > LOBBY_DESC_MAX || !lobby_is_utf8($desc)
            || preg_match('/[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]/', $desc) === 1) {
            throw new LobbyRefusal('baddesc');
        }
        return $desc;
    }
}

function lobby_is_utf8(string $text): bool
{
    return preg_match('//u', $text) === 1;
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

/** The host's own game, checked against its token in constant time. */
function lobby_owned_game(LobbyStore $store, LobbyRequest $request, int $since): array
{
    $code = $request->code();
    $token = $request->field('token') ?? '';
    $game = $store->find($code, $since);
    if ($game === null) {
        throw new LobbyRefusal('notfound');
    }
    if (!hash_equals($game['token_hash'], lobby_token_hash($token))) {
        throw new LobbyRefusal('forbidden');
    }
    return $game;
}

// Names go into comma-separated room lines; a comma of their own would shift the items.
function lobby_room_line(array $game, int $now): string
{
    $name = str_replace(',', ' ', (string)$game['host_name']);
    return $game['code'] . ',' . $game['mode'] . ',' . $name . ',' . max(0, $now - (int)$game['created_at']);
}

function lobby_handle(LobbyConfig $config, LobbyStore $store, LobbyRequest $request, int $now): void
{
    $since = $now - $config->idleSeconds;
    $action = $request->field('action') ?? '';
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
            $store->expire($since, $now - $config->createWindowSeconds);
            if ($config->createLimit > 0
                && $store->hit('create:' . $request->client, $now, $config->createWindowSeconds) > $config->createLimit) {
                throw new LobbyRefusal('ratelimit');
            }
            if ($store->countLive($since) >= $config->maxOpenGames) {
                throw new LobbyRefusal('busy');
            }
            $token = bin2hex(random_bytes(16));
            for ($attempt = 0; $attempt < 20; $attempt++) {
                $code = lobby_new_code();
                if ($store->insert($code, lobby_token_hash($token), $mode, $name, $desc, $listed, $now)) {
                    lobby_ok(['code' => $code, 'token' => $token] + lobby_turn_fields($config, $now));
                    return;
                }
            }
            throw new LobbyRefusal('busy');

        case 'poll':
            $game = lobby_owned_game($store, $request, $since);
            $store->touch($game['code'], $now);
            // A host that got a relay after its first gathering hands in the description with it.
            if ($request->field('desc') !== null && (int)$game['joined'] === 0) {
                $store->replaceHostDesc($game['code'], $request->desc());
            }
            if ((int)$game['joined'] === 1) {
                lobby_ok(['state' => 'joined', 'guestname' => $game['guest_name'], 'guest' => $game['guest_desc']]);
            } else {
                lobby_ok(['state' => 'waiting']);
            }
            return;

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
            lobby_ok(['mode' => $game['mode'], 'name' => $game['host_name'], 'desc' => $game['host_desc']]
                + lobby_turn_fields($config, $now));
            return;

        case 'join':
            $request->requireVersion();
            $code = $request->code();
            $name = $request->name();
            $desc = $request->desc();
            if ($store->join($code, $name, $desc, $now, $since)) {
                lobby_ok();
                return;
            }
            throw new LobbyRefusal($store->find($code, $since) === null ? 'notfound' : 'full');

        case 'close':
            $game = lobby_owned_game($store, $request, $since);
            $store->delete($game['code']);
            lobby_ok();
            return;

        case 'list':
            $request->requireVersion();
            $rooms = [];
            foreach ($store->listOpen($since, $config->listLimit) as $game) {
                $rooms[] = lobby_room_line($game, $now);
            }
            lobby_ok([], $rooms);
            return;

        default:
            throw new LobbyRefusal('badaction');
    }
}

/** Entry point of api.php. */
function lobby_main(): void
{
    ini_set('display_errors', '0');
    if (($_SERVER['REQUEST_METHOD'] ?? '') !== 'POST') {
        header('Allow: POST');
        lobby_fail('method', 405);
        return;
    }
    try {
        $config = LobbyConfig::load();
        if ((int)($_SERVER['CONTENT_LENGTH'] ?? 0) > $config->maxRequestBytes) {
            lobby_fail('toolarge');
            return;
        }
        $store = LobbyStore::open($config);
        $client = (string)($_SERVER['REMOTE_ADDR'] ?? '');
        lobby_handle($config, $store, new LobbyRequest($_POST, $client), time());
    } catch (LobbyRefusal $refusal) {
        lobby_fail($refusal->getMessage());
    } catch (Throwable $fault) {
        // The class and message say what broke; request fields (tokens) never reach the log.
        error_log('lobby: ' . get_class($fault) . ': ' . $fault->getMessage());
        lobby_fail('server', 500);
    }
}
