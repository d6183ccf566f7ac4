<?php
// Short-lived TURN relay credentials for the two players of a match: coturn's REST-API scheme
// (use-auth-secret). The username is the expiry time and a random part, the password
// base64(HMAC-SHA1(shared secret, username)); the relay checks both without storing anything.
// The secret itself never leaves the lobby.
declare(strict_types=1);

require_once __DIR__ . '/config.php';

/**
 * The reply fields naming the relay and fresh credentials, or none when no relay is configured:
 * turn (host:port), turnuser, turnpass.
 * @return array<string, string>
 */
function lobby_turn_fields(LobbyConfig $config, int $now): array
{
    if ($config->turnServer === '' || $config->turnSecret === '') {
        return [];
    }
    $user = ($now + max(60, $config->turnSeconds)) . ':' . bin2hex(random_bytes(8));
    $password = base64_encode(hash_hmac('sha1', $user, $config->turnSecret, true));
    return ['turn' => $config->turnServer, 'turnuser' => $user, 'turnpass' => $password];
}
