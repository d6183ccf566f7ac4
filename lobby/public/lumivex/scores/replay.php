<?php
// Download of a verified run's replay file.
declare(strict_types=1);

require dirname(__DIR__, 3) . '/src/scores_page.php';

scores_replay_main();
