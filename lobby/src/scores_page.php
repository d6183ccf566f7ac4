<?php
// The verified leaderboard as a web page: one table per mode and period, as the game shows it.
declare(strict_types=1);

require_once __DIR__ . '/service.php';

const SCORES_MODES = ['solo' => 'SOLO', 'coop' => 'CO-OP'];
const SCORES_PERIODS = ['all' => 'ALL TIME', 'week' => 'LAST 7 DAYS'];

function scores_html(string $text): string
{
    return htmlspecialchars($text, ENT_QUOTES | ENT_SUBSTITUTE | ENT_HTML5, 'UTF-8');
}

/** The page's links keep the other choice: the mode's tabs keep the period and the other way round. */
function scores_link(string $mode, string $period): string
{
    return '?' . http_build_query(['mode' => $mode, 'period' => $period]);
}

/** @param list<array> $entries the table's rows, best first; null when the leaderboard is off */
function scores_render(string $mode, string $period, ?array $entries, int $now): string
{
    $tabs = '';
    foreach (SCORES_MODES as $key => $label) {
        $tabs .= '<a class="tab' . ($key === $mode ? ' on' : '') . '" href="' . scores_html(scores_link($key, $period)) . '">'
            . $label . '</a>';
    }
    $tabs .= '<span class="gap"></span>';
    foreach (SCORES_PERIODS as $key => $label) {
        $tabs .= '<a class="tab' . ($key === $period ? ' on' : '') . '" href="' . scores_html(scores_link($mode, $key)) . '">'
            . $label . '</a>';
    }
    if ($entries === null) {
        $body = '<p class="note">THE LEADERBOARD IS OFF ON THIS SERVER</p>';
    } elseif ($entries === []) {
        $body = '<p class="note">NO VERIFIED RUNS YET</p>';
    } else {
        $rows = '';
        foreach ($entries as $i => $entry) {
            $rows .= '<tr><td class="rank">' . ($i + 1) . '</td><td class="name">' . scores_html((string)$entry['name'])
                . '</td><td class="score">' . number_format((int)$entry['score']) . '</td><td>' . (int)$entry['level']
                . '</td><td>' . scores_html(gmdate('Y-m-d', (int)$entry['submitted_at'])) . '</td><td><a href="replay.php?id='
                . (int)$entry['id'] . '">REPLAY</a></td></tr>';
        }
        $body = '<table><thead><tr><th>#</th><th>NAME</th><th>SCORE</th><th>LEVEL</th><th>DATE</th><th></th></tr></thead>'
            . '<tbody>' . $rows . '</tbody></table>';
    }
    return <<<HTML
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Lumivex - verified scores</title>
<style>
body { margin: 0; background: #05060f; color: #e1ebff; font: 16px/1.4 "DejaVu Sans Mono", monospace; }
main { max-width: 860px; margin: 0 auto; padding: 32px 16px; }
h1 { color: #50f0ff; letter-spacing: 0.3em; text-shadow: 0 0 12px #50f0ff; font-weight: normal; }
.sub { color: #6e78aa; margin-top: -12px; }
nav { display: flex; gap: 8px; margin: 24px 0; flex-wrap: wrap; }
.gap { flex: 1; }
.tab { color: #6e78aa; border: 1px solid #2a3060; padding: 6px 14px; text-decoration: none; }
.tab.on { color: #ffd750; border-color: #ffd750; box-shadow: 0 0 8px #ffd75066; }
table { width: 100%; border-collapse: collapse; }
th { color: #6e78aa; text-align: left; font-weight: normal; border-bottom: 1px solid #2a3060; padding: 6px; }
td { padding: 6px; border-bottom: 1px solid #11152e; }
td.rank { color: #ffd750; width: 3em; }
td.score { color: #beff46; text-align: right; padding-right: 2em; }
th:nth-child(3) { text-align: right; padding-right: 2em; }
td a { color: #50f0ff; }
.note { color: #6e78aa; text-align: center; padding: 48px 0; }
</style>
</head>
<body>
<main>
<h1>LUMIVEX</h1>
<p class="sub">VERIFIED SCORES: EVERY RUN RE-PLAYED BY THE SERVER</p>
<nav>{$tabs}</nav>
{$body}
</main>
</body>
</html>
HTML;
}

/** Verified entries from the lobby's database, or null when the leaderboard is off. */
function scores_entries(string $mode, string $period, int $now): ?array
{
    $config = LeaderboardConfig::load();
    if (!$config->enabled()) {
        return null;
    }
    $store = LobbyStore::open(LobbyConfig::load());
    return $store->transaction(static function () use ($store, $config, $mode, $period, $now): array {
        $since = $period === 'week' ? $now - LEADERBOARD_WEEK_SECONDS : 0;
        return (new LeaderboardStore($store))->top($mode, $since, $config->scoresLimit);
    });
}

function scores_headers(string $type): void
{
    header('Content-Type: ' . $type);
    header('X-Content-Type-Options: nosniff');
    header("Content-Security-Policy: default-src 'none'; style-src 'unsafe-inline'; frame-ancestors 'none'");
    header('Cache-Control: max-age=30');
}

/** The query string's fields: the lobby's PHP fills no request arrays but $_SERVER. */
function scores_query(): array
{
    parse_str((string)($_SERVER['QUERY_STRING'] ?? ''), $query);
    return $query;
}

/** Entry point of scores/index.php. Unknown choices fall back to the first of each. */
function scores_page_main(): void
{
    ini_set('display_errors', '0');
    $query = scores_query();
    $mode = is_string($query['mode'] ?? null) ? $query['mode'] : 'solo';
    $period = is_string($query['period'] ?? null) ? $query['period'] : 'all';
    $mode = array_key_exists($mode, SCORES_MODES) ? $mode : 'solo';
    $period = array_key_exists($period, SCORES_PERIODS) ? $period : 'all';
    try {
        $now = time();
        $html = scores_render($mode, $period, scores_entries($mode, $period, $now), $now);
        scores_headers('text/html; charset=utf-8');
        echo $html;
    } catch (Throwable $fault) {
        error_log('scores: ' . get_class($fault) . ': ' . $fault->getMessage());
        http_response_code(500);
        scores_headers('text/plain; charset=utf-8');
        echo "The scores are not available right now.\n";
    }
}

/** Entry point of scores/replay.php: a verified entry's replay file. */
function scores_replay_main(): void
{
    ini_set('display_errors', '0');
    $id = scores_query()['id'] ?? '';
    try {
        $replay = null;
        if (is_string($id) && preg_match('/^[1-9]\d{0,17}$/', $id) === 1 && LeaderboardConfig::load()->enabled()) {
            $store = LobbyStore::open(LobbyConfig::load());
            $replay = $store->transaction(static fn () => (new LeaderboardStore($store))->replay((int)$id, 'verified'));
        }
        if ($replay === null) {
            http_response_code(404);
            scores_headers('text/plain; charset=utf-8');
            echo "No verified run with this number.\n";
            return;
        }
        scores_headers('application/octet-stream');
        header('Content-Disposition: attachment; filename="lumivex-' . $id . '.lvxr"');
        echo $replay;
    } catch (Throwable $fault) {
        error_log('scores: ' . get_class($fault) . ': ' . $fault->getMessage());
        http_response_code(500);
    }
}
