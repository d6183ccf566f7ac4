<?php
// Per-client limits: how often one client may ask, guess codes, join and open games. Each is a
// count per fixed window kept in the database, so every worker (and every server sharing a
// PostgreSQL database) sees the same counts.
declare(strict_types=1);

/**
 * The client a limit counts against: an IPv4 address as it is, an IPv6 address by its /64
 * (one household or server gets a whole /64), an IPv4-mapped IPv6 address as the IPv4 address.
 */
function lobby_client_key(string $address): string
{
    $packed = inet_pton($address);
    if ($packed === false) {
        return $address;
    }
    if (strlen($packed) === 16) {
        if (str_starts_with($packed, str_repeat("\0", 10) . "\xff\xff")) {
            return (string)inet_ntop(substr($packed, 12));
        }
        return inet_ntop(substr($packed, 0, 8) . str_repeat("\0", 8)) . '/64';
    }
    return (string)inet_ntop($packed);
}

/** Counts this request against its client's limits; refuses it with "ratelimit" past one of them. */
function lobby_check_limits(LobbyConfig $config, LobbyStore $store, string $action, string $client, int $now): void
{
    $limits = [['request', $config->requestLimit, $config->requestWindowSeconds]];
    if ($action === 'peek') {
        $limits[] = ['peek', $config->peekLimit, $config->peekWindowSeconds];
    } elseif ($action === 'join') {
        $limits[] = ['join', $config->joinLimit, $config->joinWindowSeconds];
    } elseif ($action === 'create') {
        $limits[] = ['create', $config->createLimit, $config->createWindowSeconds];
    }
    foreach ($limits as [$name, $limit, $window]) {
        if ($limit > 0 && $store->hit($name . ':' . $client, $now, $window) > $limit) {
            throw new LobbyRefusal('ratelimit');
        }
    }
}

/** The longest window: counts older than this can go. */
function lobby_longest_window(LobbyConfig $config): int
{
    return max($config->requestWindowSeconds, $config->peekWindowSeconds, $config->joinWindowSeconds,
               $config->createWindowSeconds);
}
