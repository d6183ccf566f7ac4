<?php
// Short-lived TURN relay credentials for the two players of one match: coturn's REST-API scheme
// (use-auth-secret). The username is the expiry time and the game and slot it was issued for
// (K7QX2-h for the host, K7QX2-g for the guest), the password base64(HMAC-SHA1(shared secret,
// username)); the relay checks both without storing anything and counts its per-user quota per
// game and slot. The secret itself never leaves the lobby.
declare(strict_types=1);

require_once __DIR__ . '/config.php';

/**
 * The reply fields naming the relay and fresh credentials for $code's $slot ('h' or 'g'), or none
 * when no relay is configured: turn (host:port), turnuser, turnpass, turnttl (their lifetime in
 * seconds, so a waiting host knows when to take the fresh ones its polls bring).
 * @return array<string, string>
 */
function lobby_turn_fields(LobbyConfig $config, int $now, string $code, string $slot): array
{
    if ($config->turnServer === '' || $config->turnSecret === '') {
        return [];
    }
    $lifetime = max(60, $config->turnSeconds);
    $user = ($now + $lifetime) . ':' . $code . '-' . $slot;
    $password = base64_encode(hash_hmac('sha1', $user, $config->turnSecret, true));
    return ['turn' => $config->turnServer, 'turnuser' => $user, 'turnpass' => $password,
            'turnttl' => (string)$lifetime];
}
