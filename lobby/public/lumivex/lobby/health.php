<?php
// Health check: GET answers ok=1 (200) while the database answers, error=database (503) when not.
declare(strict_types=1);

require dirname(__DIR__, 3) . '/src/health.php';

lobby_health_main();
