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

/**
 * Counts a host's poll of its own game against that game's budget alone: its neighbours behind
 * the same address cannot use it up, and its polls use up nothing of theirs.
 */
function lobby_check_poll_limit(LobbyConfig $config, LobbyStore $store, string $code, int $now): void
{
    if ($config->pollLimit > 0 && $store->hit('poll:' . $code, $now, $config->pollWindowSeconds) > $config->pollLimit) {
        throw new LobbyRefusal('ratelimit');
    }
}

/** The longest window: counts older than this can go. */
function lobby_longest_window(LobbyConfig $config): int
{
    return max($config->requestWindowSeconds, $config->peekWindowSeconds, $config->joinWindowSeconds,
               $config->createWindowSeconds, $config->pollWindowSeconds);
}

/** True when $address lies in one of the comma-separated addresses or CIDRs of $list. */
function lobby_address_in(string $address, string $list): bool
{
    $packed = inet_pton($address);
    if ($packed === false) {
        return false;
    }
    foreach (explode(',', $list) as $entry) {
        $entry = trim($entry);
        if ($entry === '') {
            continue;
        }
        [$network, $bits] = array_pad(explode('/', $entry, 2), 2, null);
        $prefix = inet_pton($network);
        if ($prefix === false || strlen($prefix) !== strlen($packed)) {
            continue;
        }
        $length = $bits === null ? strlen($packed) * 8 : (ctype_digit($bits) ? (int)$bits : -1);
        if ($length < 0 || $length > strlen($packed) * 8) {
            continue;
        }
        $bytes = intdiv($length, 8);
        $rest = $length % 8;
        if (substr($packed, 0, $bytes) !== substr($prefix, 0, $bytes)) {
            continue;
        }
        if ($rest === 0 || ((ord($packed[$bytes]) ^ ord($prefix[$bytes])) & (0xff << (8 - $rest)) & 0xff) === 0) {
            return true;
        }
    }
    return false;
}

/**
 * The address of the player behind this request. Only a request from a trusted proxy has its
 * forwarding header believed: the header is read from the right (each proxy appends the address
 * it saw) and the first address that is not itself a trusted proxy is the client's. Anyone else
 * could write any address into that header.
 * @param array<string, mixed> $server $_SERVER
 */
function lobby_remote_address(LobbyConfig $config, array $server): string
{
    $remote = (string)($server['REMOTE_ADDR'] ?? '');
    if ($config->trustedProxies === '' || !lobby_address_in($remote, $config->trustedProxies)) {
        return $remote;
    }
    $key = 'HTTP_' . strtoupper(str_replace('-', '_', $config->proxyHeader));
    $hops = array_reverse(array_map('trim', explode(',', (string)($server[$key] ?? ''))));
    foreach ($hops as $hop) {
        if (inet_pton($hop) === false) {
            break;  // a garbled header: the last proxy is all that is known
        }
        $remote = $hop;
        if (!lobby_address_in($hop, $config->trustedProxies)) {
            break;
        }
    }
    return $remote;
}
