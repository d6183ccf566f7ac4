<?php
// The health check of a deployment: 200 when the database answers, 503 when it does not.
// Load balancers and monitoring probe it; it tells nothing about the fault (the log does).
declare(strict_types=1);

require_once __DIR__ . '/config.php';
require_once __DIR__ . '/reply.php';
require_once __DIR__ . '/store.php';

function lobby_health(LobbyConfig $config): LobbyReply
{
    try {
        // Opening sets the tables up on a fresh database, as the first request would.
        if (LobbyStore::open($config)->alive()) {
            return lobby_ok();
        }
        error_log('lobby health: the database does not answer');
    } catch (Throwable $fault) {
        error_log('lobby health: ' . get_class($fault) . ': ' . $fault->getMessage());
    }
    return lobby_fail('database', 503);
}

/** Entry point of health.php. */
function lobby_health_main(): void
{
    ini_set('display_errors', '0');
    $method = $_SERVER['REQUEST_METHOD'] ?? '';
    if ($method !== 'GET' && $method !== 'HEAD') {
        header('Allow: GET, HEAD');
        lobby_send(lobby_fail('method', 405));
        return;
    }
    lobby_send(lobby_health(LobbyConfig::load()));
}
