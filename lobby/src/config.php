<?php
// Lobby settings: built-in defaults, then an INI file, then LUMIVEX_LOBBY_* environment variables.
declare(strict_types=1);

final class LobbyConfig
{
    public string $dsn;
    public string $dbUser = '';
    public string $dbPassword = '';
    /** Seconds without a host poll (or a join) after which a game is gone. */
    public int $idleSeconds = 60;
    /** Open games at once before "create" answers "busy". */
    public int $maxOpenGames = 500;
    /*
     * Per-client limits, each answered with "ratelimit". A client is one IPv4 address or one
     * IPv6 /64 (what one household gets). A limit of N per W seconds counts requests in fixed
     * windows of W seconds; 0 turns that limit off.
     */
    /** Requests of any kind: a waiting host polls once a second, the open-games list every 3 s. */
    public int $requestLimit = 200;
    public int $requestWindowSeconds = 10;
    /** "peek" requests: each one is a guess at a game code. */
    public int $peekLimit = 20;
    public int $peekWindowSeconds = 60;
    /** "join" requests: each successful one takes a game off the list. */
    public int $joinLimit = 6;
    public int $joinWindowSeconds = 60;
    /** "create" requests. */
    public int $createLimit = 30;
    public int $createWindowSeconds = 600;
    /**
     * A host's polls of its own game (with its token) count per game, not per client: players
     * behind one address must not lose their games to a neighbour's requests.
     */
    public int $pollLimit = 40;
    public int $pollWindowSeconds = 10;
    /** Games open at once that one client hosts. */
    public int $gamesPerClient = 4;
    /** Largest request body accepted. */
    public int $maxRequestBytes = 16384;
    /** Most rooms in one "list" reply. */
    public int $listLimit = 50;
    /** TURN relay handed to both players, "host:port"; empty for none. */
    public string $turnServer = '';
    /** Shared with the relay (coturn's static-auth-secret); never sent or logged. */
    public string $turnSecret = '';
    /**
     * Lifetime of the relay credentials handed out with "create", "join" and the host's polls.
     * The relay checks them on every allocation refresh (at most every 10 minutes), so they must
     * last a whole match: a host waiting longer gets fresh ones on its polls.
     */
    public int $turnSeconds = 7200;
    /**
     * Proxies (addresses or CIDRs, comma-separated) whose forwarding header names the client.
     * Empty: REMOTE_ADDR is the client and no header is believed.
     */
    public string $trustedProxies = '';
    /** The header a trusted proxy puts the client's address in. */
    public string $proxyHeader = 'X-Forwarded-For';

    private const KEYS = [
        'dsn' => 'string', 'db_user' => 'string', 'db_password' => 'string',
        'idle_seconds' => 'int', 'max_open_games' => 'int',
        'request_limit' => 'int', 'request_window_seconds' => 'int', 'peek_limit' => 'int',
        'peek_window_seconds' => 'int', 'join_limit' => 'int', 'join_window_seconds' => 'int',
        'create_limit' => 'int', 'create_window_seconds' => 'int', 'games_per_client' => 'int',
        'poll_limit' => 'int', 'poll_window_seconds' => 'int',
        'max_request_bytes' => 'int', 'list_limit' => 'int',
        'turn_server' => 'string', 'turn_secret' => 'string', 'turn_seconds' => 'int',
        'trusted_proxies' => 'string', 'proxy_header' => 'string',
    ];

    public function __construct()
    {
        $this->dsn = 'sqlite:' . dirname(__DIR__) . '/data/lobby.sqlite';
    }

    /** The settings file is LUMIVEX_LOBBY_CONFIG, else lobby/lobby.ini when it exists. */
    public static function load(): LobbyConfig
    {
        $config = new LobbyConfig();
        lobby_apply_settings($config, self::KEYS, lobby_setting_values(array_keys(self::KEYS)));
        return $config;
    }
}

/**
 * The raw values of these keys: the settings file (LUMIVEX_LOBBY_CONFIG, else lobby/lobby.ini
 * when it exists), each overridden by its LUMIVEX_LOBBY_<KEY> environment variable.
 *
 * @param list<string> $keys
 * @return array<string, mixed>
 */
function lobby_setting_values(array $keys): array
{
    $file = getenv('LUMIVEX_LOBBY_CONFIG');
    if ($file === false || $file === '') {
        $file = dirname(__DIR__) . '/lobby.ini';
    }
    $values = [];
    if (is_file($file) && is_readable($file)) {
        $parsed = parse_ini_file($file, false, INI_SCANNER_RAW);
        if (is_array($parsed)) {
            $values = $parsed;
        }
    }
    foreach ($keys as $key) {
        $env = getenv('LUMIVEX_LOBBY_' . strtoupper($key));
        if ($env !== false && $env !== '') {
            $values[$key] = $env;
        }
    }
    return $values;
}

/**
 * Sets each property named after a key (some_key -> someKey) from $values; integers that are
 * not plain decimal numbers of at most 9 digits keep the default.
 *
 * @param array<string, string> $keys key => 'int' or 'string'
 */
function lobby_apply_settings(object $target, array $keys, array $values): void
{
    foreach ($keys as $key => $type) {
        if (!array_key_exists($key, $values) || !is_string($values[$key])) {
            continue;
        }
        $property = lcfirst(str_replace('_', '', ucwords($key, '_')));
        if ($type === 'int') {
            if (preg_match('/^\d{1,9}$/', $values[$key]) === 1) {
                $target->$property = (int)$values[$key];
            }
        } else {
            $target->$property = $values[$key];
        }
    }
}
