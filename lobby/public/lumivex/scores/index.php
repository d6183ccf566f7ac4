<?php
// The verified leaderboard as a web page.
declare(strict_types=1);

require dirname(__DIR__, 3) . '/src/scores_page.php';

scores_page_main();
