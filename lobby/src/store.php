<?php
// Game records in SQLite or PostgreSQL through PDO. Prepared statements only; the same schema
// and the same SQL run on both.
declare(strict_types=1);

final class LobbyStore
{
    private const SCHEMA = [
        'CREATE TABLE IF NOT EXISTS lobby_games (
            code VARCHAR(5) PRIMARY KEY,
            token_hash VARCHAR(64) NOT NULL,
            mode VARCHAR(6) NOT NULL,
            host_name VARCHAR(32) NOT NULL,
            host_desc TEXT NOT NULL,
            listed SMALLINT NOT NULL,
            joined SMALLINT NOT NULL DEFAULT 0,
            guest_name VARCHAR(32) NOT NULL DEFAULT \'\',
            guest_desc TEXT NOT NULL DEFAULT \'\',
            created_at BIGINT NOT NULL,
            seen_at BIGINT NOT NULL
        )',
        'CREATE INDEX IF NOT EXISTS lobby_games_seen ON lobby_games (seen_at)',
        'CREATE TABLE IF NOT EXISTS lobby_rate (
            bucket VARCHAR(64) PRIMARY KEY,
            window_start BIGINT NOT NULL,
            hits INTEGER NOT NULL
        )',
    ];

    private function __construct(private PDO $db)
    {
    }

    public static function open(LobbyConfig $config): LobbyStore
    {
        $sqlite = str_starts_with($config->dsn, 'sqlite:');
        if ($sqlite) {
            $dir = dirname(substr($config->dsn, strlen('sqlite:')));
            if (!is_dir($dir)) {
                @mkdir($dir, 0700, true);
            }
        }
        // An empty user or password would override the one the DSN names.
        $user = $config->dbUser === '' ? null : $config->dbUser;
        $password = $config->dbPassword === '' ? null : $config->dbPassword;
        $db = new PDO($config->dsn, $user, $password, [
            PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION,
            PDO::ATTR_DEFAULT_FETCH_MODE => PDO::FETCH_ASSOC,
            PDO::ATTR_EMULATE_PREPARES => false,
            PDO::ATTR_TIMEOUT => 5,
            // A database server charges for every new connection; a worker keeps its own.
            PDO::ATTR_PERSISTENT => !$sqlite,
        ]);
        if ($sqlite) {
            // Concurrent workers: readers never wait for the writer, writers queue for the lock.
            $db->exec('PRAGMA busy_timeout = 5000');
            $db->exec('PRAGMA journal_mode = WAL');
            $db->exec('PRAGMA synchronous = NORMAL');
        }
        $store = new LobbyStore($db);
        $store->ensureSchema();
        return $store;
    }

    private function ensureSchema(): void
    {
        foreach (self::SCHEMA as $sql) {
            try {
                $this->db->exec($sql);
            } catch (PDOException $e) {
                // Two first requests racing to create a table on PostgreSQL: the loser sees a
                // duplicate and the table is there all the same.
                if (!self::isDuplicate($e)) {
                    throw $e;
                }
            }
        }
    }

    private static function isDuplicate(PDOException $e): bool
    {
        $state = (string)$e->getCode();
        return str_starts_with($state, '23') || $state === '42P07';
    }

    /** Removes games idle since before $since and rate windows that ended before $rateSince. */
    public function expire(int $since, int $rateSince): void
    {
        $this->db->prepare('DELETE FROM lobby_games WHERE seen_at < ?')->execute([$since]);
        $this->db->prepare('DELETE FROM lobby_rate WHERE window_start < ?')->execute([$rateSince]);
    }

    public function countLive(int $since): int
    {
        $statement = $this->db->prepare('SELECT COUNT(*) AS n FROM lobby_games WHERE seen_at >= ?');
        $statement->execute([$since]);
        return (int)$statement->fetch()['n'];
    }

    /** False when the code is taken. */
    public function insert(string $code, string $tokenHash, string $mode, string $name, string $desc,
                           bool $listed, int $now): bool
    {
        try {
            $this->db->prepare(
                'INSERT INTO lobby_games (code, token_hash, mode, host_name, host_desc, listed, joined,
                                          guest_name, guest_desc, created_at, seen_at)
                 VALUES (?, ?, ?, ?, ?, ?, 0, \'\', \'\', ?, ?)'
            )->execute([$code, $tokenHash, $mode, $name, $desc, $listed ? 1 : 0, $now, $now]);
            return true;
        } catch (PDOException $e) {
            if (self::isDuplicate($e)) {
                return false;
            }
            throw $e;
        }
    }

    /** The live game with this code, or null. */
    public function find(string $code, int $since): ?array
    {
        $statement = $this->db->prepare('SELECT * FROM lobby_games WHERE code = ? AND seen_at >= ?');
        $statement->execute([$code, $since]);
        $row = $statement->fetch();
        return $row === false ? null : $row;
    }

    public function touch(string $code, int $now): void
    {
        $this->db->prepare('UPDATE lobby_games SET seen_at = ? WHERE code = ?')->execute([$now, $code]);
    }

    /** Stores the guest when the game is live and nobody joined yet; exactly one racer wins. */
    public function join(string $code, string $name, string $desc, int $now, int $since): bool
    {
        $statement = $this->db->prepare(
            'UPDATE lobby_games SET joined = 1, guest_name = ?, guest_desc = ?, seen_at = ?
             WHERE code = ? AND joined = 0 AND seen_at >= ?'
        );
        $statement->execute([$name, $desc, $now, $code, $since]);
        return $statement->rowCount() === 1;
    }

    /** The host's new description, while nobody has joined. */
    public function replaceHostDesc(string $code, string $desc): void
    {
        $this->db->prepare('UPDATE lobby_games SET host_desc = ? WHERE code = ? AND joined = 0')
            ->execute([$desc, $code]);
    }

    public function delete(string $code): void
    {
        $this->db->prepare('DELETE FROM lobby_games WHERE code = ?')->execute([$code]);
    }

    /** Live, listed games nobody joined yet, newest first. */
    public function listOpen(int $since, int $limit): array
    {
        $statement = $this->db->prepare(
            'SELECT code, mode, host_name, created_at FROM lobby_games
             WHERE listed = 1 AND joined = 0 AND seen_at >= ?
             ORDER BY created_at DESC, code LIMIT ?'
        );
        $statement->bindValue(1, $since, PDO::PARAM_INT);
        $statement->bindValue(2, $limit, PDO::PARAM_INT);
        $statement->execute();
        return $statement->fetchAll();
    }

    /**
     * Counts one hit for $bucket in a fixed window and returns the hits in that window so far.
     * Buckets name client addresses, so only their hash is stored.
     */
    public function hit(string $bucket, int $now, int $window): int
    {
        $statement = $this->db->prepare(
            'INSERT INTO lobby_rate (bucket, window_start, hits) VALUES (?, ?, 1)
             ON CONFLICT (bucket) DO UPDATE SET
                 hits = CASE WHEN lobby_rate.window_start <= ? THEN 1 ELSE lobby_rate.hits + 1 END,
                 window_start = CASE WHEN lobby_rate.window_start <= ? THEN ? ELSE lobby_rate.window_start END
             RETURNING hits'
        );
        $ended = $now - $window;
        $statement->execute([hash('sha256', $bucket), $now, $ended, $ended, $now]);
        return (int)$statement->fetch()['hits'];
    }
}
