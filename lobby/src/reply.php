<?php
// The reply format the game parses: one key=value line each, values URL-encoded (%20 for a space).
declare(strict_types=1);

/** One reply, built first and sent once the request's transaction has committed. */
final class LobbyReply
{
    /** @param array<int, array{0: string, 1: string}> $lines */
    public function __construct(public readonly array $lines, public readonly int $status = 200)
    {
    }
}

function lobby_send(LobbyReply $reply): void
{
    http_response_code($reply->status);
    header('Content-Type: text/plain; charset=utf-8');
    header('Cache-Control: no-store');
    header('X-Content-Type-Options: nosniff');
    $body = '';
    foreach ($reply->lines as [$key, $value]) {
        $body .= $key . '=' . rawurlencode($value) . "\n";
    }
    echo $body;
}

/** @param array<string, string> $fields */
function lobby_ok(array $fields = [], array $rooms = []): LobbyReply
{
    $lines = [['ok', '1']];
    foreach ($fields as $key => $value) {
        $lines[] = [$key, $value];
    }
    foreach ($rooms as $room) {
        $lines[] = ['room', $room];
    }
    return new LobbyReply($lines);
}

function lobby_fail(string $error, int $status = 200): LobbyReply
{
    return new LobbyReply([['ok', '0'], ['error', $error]], $status);
}
