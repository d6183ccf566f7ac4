<?php
// The reply format the game parses: one key=value line each, values URL-encoded (%20 for a space).
declare(strict_types=1);

/** @param array<int, array{0: string, 1: string}> $lines */
function lobby_send(array $lines, int $status = 200): void
{
    http_response_code($status);
    header('Content-Type: text/plain; charset=utf-8');
    header('Cache-Control: no-store');
    header('X-Content-Type-Options: nosniff');
    $body = '';
    foreach ($lines as [$key, $value]) {
        $body .= $key . '=' . rawurlencode($value) . "\n";
    }
    echo $body;
}

/** @param array<string, string> $fields */
function lobby_ok(array $fields = [], array $rooms = []): void
{
    $lines = [['ok', '1']];
    foreach ($fields as $key => $value) {
        $lines[] = [$key, $value];
    }
    foreach ($rooms as $room) {
        $lines[] = ['room', $room];
    }
    lobby_send($lines);
}

function lobby_fail(string $error, int $status = 200): void
{
    lobby_send([['ok', '0'], ['error', $error]], $status);
}
