<?php
// The one endpoint of the Lumivex lobby: POST a URL-encoded form, get key=value lines back.
declare(strict_types=1);

require dirname(__DIR__, 3) . '/src/service.php';

lobby_main();
