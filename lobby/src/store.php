<?php
// Game records in SQLite or PostgreSQL through PDO. Prepared statements only; the same schema
// and the same SQL run on both. Every request is one transaction (see LobbyStore::transaction).
declare(strict_types=1);

final class LobbyStore
{
    /** Raised with each change of the tables below; older databases are brought up to it. */
    private const SCHEMA_VERSION = 3;
    private const TABLES = [
        'CREATE TABLE IF NOT EXISTS lobby_meta (
            name VARCHAR(32) PRIMARY KEY,
            value INTEGER NOT NULL
        )',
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
    // Added in version 2: the hashed client that hosts the game, for the per-client game limit.
    private const HOST_COLUMN = 'host_key VARCHAR(64) NOT NULL DEFAULT \'\'';
    private const HOST_INDEX = 'CREATE INDEX IF NOT EXISTS lobby_games_host ON lobby_games (host_key)';
    // Added in version 3: the joined guest's token (for handing in its relayed description) and
    // the index that lets stale rate windows go a few at a time.
    private const GUEST_COLUMN = 'guest_token_hash VARCHAR(64) NOT NULL DEFAULT \'\'';
    private const RATE_INDEX = 'CREATE INDEX IF NOT EXISTS lobby_rate_start ON lobby_rate (window_start)';
    /** Key of the PostgreSQL advisory lock that serialises schema changes and game creation. */
    private const PG_LOCK = 7706010;
    /** How long a first request waits for another worker that is setting up SQLite. */
    private const SQLITE_SETUP_ATTEMPTS = 100;

    private function __construct(private PDO $db, private bool $sqlite)
    {
    }

    public static function open(LobbyConfig $config): LobbyStore
    {
        $sqlite = str_starts_with($config->dsn, 'sqlite:');
        if ($sqlite) {
            self::createSqliteFile(substr($config->dsn, strlen('sqlite:')));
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
        $store = new LobbyStore($db, $sqlite);
        // A persistent connection that was reset after it broke mid-transaction still counts as
        // in that transaction; the server has long forgotten it.
        if ($db->inTransaction()) {
            $db->rollBack();
        }
        if ($sqlite) {
            // Concurrent workers queue for the write lock instead of failing at once.
            $db->exec('PRAGMA busy_timeout = 5000');
            $db->exec('PRAGMA synchronous = NORMAL');
        }
        if ($store->schemaVersion() !== self::SCHEMA_VERSION) {
            $sqlite ? $store->setUpSqlite() : $store->setUpPostgres();
        }
        return $store;
    }

    /** The database holds tokens' hashes and client hashes: readable by the service only. */
    private static function createSqliteFile(string $path): void
    {
        if ($path === '' || $path === ':memory:' || file_exists($path)) {
            return;
        }
        $dir = dirname($path);
        if (!is_dir($dir)) {
            @mkdir($dir, 0700, true);
        }
        // SQLite gives its -wal and -shm files the mode of the database file.
        $mask = umask(0077);
        $file = @fopen($path, 'x');
        umask($mask);
        if ($file !== false) {
            fclose($file);
        }
    }

    /** 0 when the tables are not there yet. */
    private function schemaVersion(): int
    {
        try {
            $value = $this->db->query('SELECT value FROM lobby_meta WHERE name = \'schema\'')->fetchColumn();
            return $value === false ? 0 : (int)$value;
        } catch (PDOException $fault) {
            // No tables yet, unless the connection itself failed.
            if (!$this->alive()) {
                throw $fault;
            }
            return 0;
        }
    }

    /**
     * A brand-new file may be set up by several first requests at once: switching to WAL and
     * creating the tables each wait for the others' locks, and one of them does the work.
     */
    private function setUpSqlite(): void
    {
        for ($attempt = 1; ; $attempt++) {
            try {
                // Readers never wait for the writer; the mode stays with the file.
                $mode = strtolower((string)$this->db->query('PRAGMA journal_mode = WAL')->fetchColumn());
                if ($mode === 'wal' || $attempt >= self::SQLITE_SETUP_ATTEMPTS) {
                    $this->db->exec('BEGIN IMMEDIATE');
                    try {
                        $this->createTables();
                        $this->db->exec('COMMIT');
                    } catch (Throwable $fault) {
                        $this->db->exec('ROLLBACK');
                        throw $fault;
                    }
                    return;
                }
            } catch (PDOException $fault) {
                if (!$this->isBusy($fault) || $attempt >= self::SQLITE_SETUP_ATTEMPTS) {
                    throw $fault;
                }
            }
            usleep(random_int(20000, 80000));
        }
    }

    private function setUpPostgres(): void
    {
        $this->db->beginTransaction();
        try {
            $this->db->query('SELECT pg_advisory_xact_lock(' . self::PG_LOCK . ')')->fetchAll();
            $this->createTables();
            $this->db->commit();
        } catch (Throwable $fault) {
            $this->db->rollBack();
            throw $fault;
        }
    }

    /** Inside the setup transaction, which no other worker runs at the same time. */
    private function createTables(): void
    {
        // The first table holds the version: another worker may have been first.
        $this->db->exec(self::TABLES[0]);
        if ($this->schemaVersion() === self::SCHEMA_VERSION) {
            return;
        }
        foreach (self::TABLES as $sql) {
            $this->db->exec($sql);
        }
        $this->addColumn('host_key', self::HOST_COLUMN);
        $this->addColumn('guest_token_hash', self::GUEST_COLUMN);
        $this->db->exec(self::HOST_INDEX);
        $this->db->exec(self::RATE_INDEX);
        $this->db->prepare('DELETE FROM lobby_meta WHERE name = \'schema\'')->execute();
        $this->db->prepare('INSERT INTO lobby_meta (name, value) VALUES (\'schema\', ?)')->execute([self::SCHEMA_VERSION]);
    }

    private function addColumn(string $name, string $definition): void
    {
        if ($this->sqlite) {
            $columns = array_column($this->db->query('PRAGMA table_info(lobby_games)')->fetchAll(), 'name');
            if (!in_array($name, $columns, true)) {
                $this->db->exec('ALTER TABLE lobby_games ADD COLUMN ' . $definition);
            }
        } else {
            $this->db->exec('ALTER TABLE lobby_games ADD COLUMN IF NOT EXISTS ' . $definition);
        }
    }

    private function isBusy(PDOException $fault): bool
    {
        // SQLITE_BUSY and SQLITE_LOCKED
        $code = $fault->errorInfo[1] ?? null;
        return $this->sqlite && ($code === 5 || $code === 6);
    }

    /**
     * Runs $work as one transaction and returns its result; a throw rolls everything back. On
     * SQLite the write lock is taken at once: nearly every request writes (its rate counts), and a
     * read lock that later wants to write could not wait for it.
     */
    public function transaction(callable $work): mixed
    {
        if ($this->sqlite) {
            $this->db->exec('BEGIN IMMEDIATE');
        } else {
            $this->db->beginTransaction();
        }
        try {
            $result = $work();
            $this->sqlite ? $this->db->exec('COMMIT') : $this->db->commit();
            return $result;
        } catch (Throwable $fault) {
            try {
                $this->sqlite ? $this->db->exec('ROLLBACK') : $this->db->rollBack();
            } catch (PDOException) {
                // A lost connection has no transaction left to roll back.
            }
            throw $fault;
        }
    }

    /** The connection and its kind, for the leaderboard's own tables (leaderboard_store.php). */
    public function pdo(): PDO
    {
        return $this->db;
    }

    public function isSqlite(): bool
    {
        return $this->sqlite;
    }

    /** False when the connection broke (the database restarted, the network dropped it). */
    public function alive(): bool
    {
        try {
            $this->db->query('SELECT 1')->fetchAll();
            return true;
        } catch (PDOException) {
            return false;
        }
    }

    /**
     * Makes counting games and inserting one a single step: concurrent creates wait here until
     * this transaction ends. SQLite transactions hold the write lock already.
     */
    public function lockGames(): void
    {
        if (!$this->sqlite) {
            $this->db->query('SELECT pg_advisory_xact_lock(' . self::PG_LOCK . ')')->fetchAll();
        }
    }

    /**
     * Removes at most $batch games idle since before $since and as many rate windows that ended
     * before $rateSince. Every request calls it, so stale rows go as fast as they come and no
     * request ever waits on a large purge; live counts never depend on it (they check seen_at).
     */
    public function purge(int $since, int $rateSince, int $batch): void
    {
        // On PostgreSQL concurrent requests take different rows: each would otherwise wait for
        // the row locks of the same first batch. SQLite runs one writer at a time anyway.
        $pick = $this->sqlite ? '' : ' FOR UPDATE SKIP LOCKED';
        $queries = [
            'DELETE FROM lobby_games WHERE code IN
                (SELECT code FROM lobby_games WHERE seen_at < ? LIMIT ?' . $pick . ')' => $since,
            'DELETE FROM lobby_rate WHERE bucket IN
                (SELECT bucket FROM lobby_rate WHERE window_start < ? LIMIT ?' . $pick . ')' => $rateSince,
        ];
        foreach ($queries as $sql => $before) {
            $statement = $this->db->prepare($sql);
            $statement->bindValue(1, $before, PDO::PARAM_INT);
            $statement->bindValue(2, $batch, PDO::PARAM_INT);
            $statement->execute();
        }
    }

    /** Live games, all of them or those one client hosts. */
    public function countLive(int $since, ?string $client = null): int
    {
        if ($client === null) {
            $statement = $this->db->prepare('SELECT COUNT(*) AS n FROM lobby_games WHERE seen_at >= ?');
            $statement->execute([$since]);
        } else {
            $statement = $this->db->prepare(
                'SELECT COUNT(*) AS n FROM lobby_games WHERE host_key = ? AND seen_at >= ?'
            );
            $statement->execute([self::clientHash($client), $since]);
        }
        return (int)$statement->fetch()['n'];
    }

    /** False when the code is taken. */
    public function insert(string $code, string $tokenHash, string $mode, string $name, string $desc,
                           bool $listed, string $client, int $now): bool
    {
        // A taken code is looked up first: a failed insert would end a PostgreSQL transaction.
        $taken = $this->db->prepare('SELECT 1 FROM lobby_games WHERE code = ?');
        $taken->execute([$code]);
        if ($taken->fetch() !== false) {
            return false;
        }
        $this->db->prepare(
            'INSERT INTO lobby_games (code, token_hash, mode, host_name, host_desc, listed, joined,
                                      guest_name, guest_desc, created_at, seen_at, host_key)
             VALUES (?, ?, ?, ?, ?, ?, 0, \'\', \'\', ?, ?, ?)'
        )->execute([$code, $tokenHash, $mode, $name, $desc, $listed ? 1 : 0, $now, $now, self::clientHash($client)]);
        return true;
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
    public function join(string $code, string $name, string $desc, string $tokenHash, int $now, int $since): bool
    {
        $statement = $this->db->prepare(
            'UPDATE lobby_games SET joined = 1, guest_name = ?, guest_desc = ?, guest_token_hash = ?, seen_at = ?
             WHERE code = ? AND joined = 0 AND seen_at >= ?'
        );
        $statement->execute([$name, $desc, $tokenHash, $now, $code, $since]);
        return $statement->rowCount() === 1;
    }

    /** The joined guest's newer description (with its relayed candidate). */
    public function replaceGuestDesc(string $code, string $desc): void
    {
        $this->db->prepare('UPDATE lobby_games SET guest_desc = ? WHERE code = ? AND joined = 1')
            ->execute([$desc, $code]);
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
        $statement->execute([self::clientHash($bucket), $now, $ended, $ended, $now]);
        return (int)$statement->fetch()['hits'];
    }

    private static function clientHash(string $client): string
    {
        return hash('sha256', $client);
    }
}
