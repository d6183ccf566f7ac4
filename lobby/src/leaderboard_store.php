<?php
// The leaderboard's tables: every submitted run with its replay and state, and the queue of runs
// waiting for a verifier. They live in the lobby's database and run inside its transactions
// (LobbyStore::transaction), on SQLite and on PostgreSQL with the same SQL except where noted.
declare(strict_types=1);

require_once __DIR__ . '/store.php';

final class LeaderboardStore
{
    private const SCHEMA_VERSION = 1;
    /** Key of the PostgreSQL advisory lock that serialises setting the tables up. */
    private const PG_LOCK = 7706011;
    private const ENTRY_ID = ['sqlite' => 'INTEGER PRIMARY KEY', 'pgsql' => 'BIGSERIAL PRIMARY KEY'];
    private const TABLES = [
        'CREATE TABLE IF NOT EXISTS lumivex_entries (
            id %ID%,
            seed VARCHAR(16) NOT NULL UNIQUE,
            mode VARCHAR(6) NOT NULL,
            name VARCHAR(32) NOT NULL,
            score BIGINT NOT NULL,
            level INTEGER NOT NULL DEFAULT 0,
            state VARCHAR(8) NOT NULL,
            reason VARCHAR(80) NOT NULL DEFAULT \'\',
            issued_at BIGINT NOT NULL,
            submitted_at BIGINT NOT NULL,
            decided_at BIGINT NOT NULL DEFAULT 0,
            client_key VARCHAR(64) NOT NULL,
            replay TEXT NOT NULL
        )',
        'CREATE INDEX IF NOT EXISTS lumivex_entries_table ON lumivex_entries (mode, state, score)',
        'CREATE TABLE IF NOT EXISTS lumivex_queue (
            entry_id BIGINT PRIMARY KEY,
            available_at BIGINT NOT NULL,
            attempts INTEGER NOT NULL DEFAULT 0,
            claim VARCHAR(32) NOT NULL DEFAULT \'\'
        )',
        'CREATE INDEX IF NOT EXISTS lumivex_queue_available ON lumivex_queue (available_at)',
    ];

    private PDO $db;
    private bool $sqlite;

    /** Inside a transaction of $store: the tables are set up on first use. */
    public function __construct(LobbyStore $store)
    {
        $this->db = $store->pdo();
        $this->sqlite = $store->isSqlite();
        if ($this->schemaVersion() !== self::SCHEMA_VERSION) {
            // SQLite's transactions hold the write lock already.
            if (!$this->sqlite) {
                $this->db->query('SELECT pg_advisory_xact_lock(' . self::PG_LOCK . ')')->fetchAll();
            }
            if ($this->schemaVersion() !== self::SCHEMA_VERSION) {
                foreach (self::TABLES as $sql) {
                    $this->db->exec(str_replace('%ID%', self::ENTRY_ID[$this->sqlite ? 'sqlite' : 'pgsql'], $sql));
                }
                $this->db->prepare('DELETE FROM lobby_meta WHERE name = \'leaderboard\'')->execute();
                $this->db->prepare('INSERT INTO lobby_meta (name, value) VALUES (\'leaderboard\', ?)')
                    ->execute([self::SCHEMA_VERSION]);
            }
        }
    }

    private function schemaVersion(): int
    {
        $value = $this->db->query('SELECT value FROM lobby_meta WHERE name = \'leaderboard\'')->fetchColumn();
        return $value === false ? 0 : (int)$value;
    }

    public function seedUsed(string $seed): bool
    {
        $statement = $this->db->prepare('SELECT 1 FROM lumivex_entries WHERE seed = ?');
        $statement->execute([$seed]);
        return $statement->fetch() !== false;
    }

    /** A new queued entry and its job; returns the entry's id. */
    public function submit(string $seed, string $mode, string $name, int $score, int $issued, int $now,
                           string $client, string $replay): int
    {
        $this->db->prepare(
            'INSERT INTO lumivex_entries (seed, mode, name, score, state, issued_at, submitted_at, client_key, replay)
             VALUES (?, ?, ?, ?, \'queued\', ?, ?, ?, ?)'
        )->execute([$seed, $mode, $name, $score, $issued, $now, hash('sha256', $client), base64_encode($replay)]);
        $statement = $this->db->prepare('SELECT id FROM lumivex_entries WHERE seed = ?');
        $statement->execute([$seed]);
        $id = (int)$statement->fetchColumn();
        $this->db->prepare('INSERT INTO lumivex_queue (entry_id, available_at) VALUES (?, ?)')->execute([$id, $now]);
        return $id;
    }

    /** The entry without its replay, or null. */
    public function entry(int $id): ?array
    {
        $statement = $this->db->prepare(
            'SELECT id, seed, mode, name, score, level, state, reason, issued_at, submitted_at, decided_at
             FROM lumivex_entries WHERE id = ?'
        );
        $statement->execute([$id]);
        $row = $statement->fetch();
        return $row === false ? null : $row;
    }

    /** The replay's bytes of an entry in this state, or null. */
    public function replay(int $id, string $state): ?string
    {
        $statement = $this->db->prepare('SELECT replay FROM lumivex_entries WHERE id = ? AND state = ?');
        $statement->execute([$id, $state]);
        $text = $statement->fetchColumn();
        return $text === false ? null : base64_decode((string)$text, true);
    }

    /** The best verified entries of a mode submitted since $since, best first (ties: first come). */
    public function top(string $mode, int $since, int $limit): array
    {
        $statement = $this->db->prepare(
            'SELECT id, name, score, level, submitted_at FROM lumivex_entries
             WHERE mode = ? AND state = \'verified\' AND submitted_at >= ?
             ORDER BY score DESC, id ASC LIMIT ?'
        );
        $statement->bindValue(1, $mode);
        $statement->bindValue(2, $since, PDO::PARAM_INT);
        $statement->bindValue(3, $limit, PDO::PARAM_INT);
        $statement->execute();
        return $statement->fetchAll();
    }

    /** Rank of the best verified entry under this name (1 is the top), 0 when there is none. */
    public function rank(string $mode, int $since, string $name): int
    {
        $statement = $this->db->prepare(
            'SELECT MIN(id) AS id, MAX(score) AS score FROM lumivex_entries
             WHERE mode = ? AND state = \'verified\' AND submitted_at >= ? AND name = ?
             AND score = (SELECT MAX(score) FROM lumivex_entries
                          WHERE mode = ? AND state = \'verified\' AND submitted_at >= ? AND name = ?)'
        );
        $statement->execute([$mode, $since, $name, $mode, $since, $name]);
        $best = $statement->fetch();
        if ($best === false || $best['id'] === null) {
            return 0;
        }
        $statement = $this->db->prepare(
            'SELECT COUNT(*) FROM lumivex_entries WHERE mode = ? AND state = \'verified\' AND submitted_at >= ?
             AND (score > ? OR (score = ? AND id < ?))'
        );
        $statement->execute([$mode, $since, (int)$best['score'], (int)$best['score'], (int)$best['id']]);
        return (int)$statement->fetchColumn() + 1;
    }

    /**
     * Claims the oldest job that is available (never claimed, or its lease ran out): it becomes
     * unavailable until $leaseUntil. Returns [entry with replay, attempts so far, claim] or null.
     * PostgreSQL skips rows another worker has locked; on SQLite the transaction holds the write lock.
     */
    public function claim(int $now, int $leaseUntil): ?array
    {
        $sql = 'SELECT entry_id, attempts FROM lumivex_queue WHERE available_at <= ? ORDER BY available_at, entry_id LIMIT 1';
        $statement = $this->db->prepare($this->sqlite ? $sql : $sql . ' FOR UPDATE SKIP LOCKED');
        $statement->execute([$now]);
        $job = $statement->fetch();
        if ($job === false) {
            return null;
        }
        $claim = bin2hex(random_bytes(16));
        $attempts = (int)$job['attempts'] + 1;
        $this->db->prepare('UPDATE lumivex_queue SET available_at = ?, attempts = ?, claim = ? WHERE entry_id = ?')
            ->execute([$leaseUntil, $attempts, $claim, $job['entry_id']]);
        $entry = $this->entry((int)$job['entry_id']);
        $entry['replay'] = $this->replay((int)$job['entry_id'], 'queued') ?? '';
        return ['entry' => $entry, 'attempts' => $attempts, 'claim' => $claim];
    }

    /** Decides a claimed job, unless its lease ran out and another worker took it meanwhile. */
    public function decide(int $id, string $claim, string $state, string $reason, int $level, int $now): bool
    {
        $statement = $this->db->prepare('DELETE FROM lumivex_queue WHERE entry_id = ? AND claim = ?');
        $statement->execute([$id, $claim]);
        if ($statement->rowCount() !== 1) {
            return false;
        }
        $this->db->prepare(
            'UPDATE lumivex_entries SET state = ?, reason = ?, level = ?, decided_at = ? WHERE id = ? AND state = \'queued\''
        )->execute([$state, substr($reason, 0, 80), $level, $now, $id]);
        return true;
    }

    /** Hands a claimed job back at once (its verifier run failed), unless another worker has it. */
    public function release(int $id, string $claim, int $now): void
    {
        $this->db->prepare('UPDATE lumivex_queue SET available_at = ?, claim = \'\' WHERE entry_id = ? AND claim = ?')
            ->execute([$now, $id, $claim]);
    }

    /** Removes rejected runs decided before $before. */
    public function purgeRejected(int $before): int
    {
        $statement = $this->db->prepare('DELETE FROM lumivex_entries WHERE state = \'rejected\' AND decided_at < ?');
        $statement->execute([$before]);
        return $statement->rowCount();
    }

    /** Jobs waiting or running. */
    public function queued(): int
    {
        return (int)$this->db->query('SELECT COUNT(*) FROM lumivex_queue')->fetchColumn();
    }
}
