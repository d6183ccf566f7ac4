#!/usr/bin/env bash
# Writes every synthesised sound and the music loop as WAV files and prints their
# levels with sox: peak, RMS, clipped samples, the level of the last sample (a one-shot
# sound that ends loud clicks), and the step across the loop seam.
# Usage: scripts/dump_audio.sh [output-folder]   (default: build/audio-dump;
# LUMIVEX_BUILD_DIR picks an existing build tree)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$root/build/audio-dump}"
build="${LUMIVEX_BUILD_DIR:-$root/build/audio-dump-build}"
mkdir -p "$out"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tests_audio >/dev/null
LUMIVEX_AUDIO_DUMP="$out" "$build/tests_audio" --gtest_filter='SoundBank.DumpToWavFilesWhenAsked' >/dev/null

printf '%-14s %8s %9s %9s %8s %9s\n' file seconds peak_dB rms_dB clipped end_dB
for f in "$out"/sound_*.wav "$out"/music.wav; do
    stats="$(sox "$f" -n stats 2>&1)"
    peak="$(awk '/^Pk lev dB/ {print $4}' <<<"$stats")"
    rms="$(awk '/^RMS lev dB/ {print $4}' <<<"$stats")"
    length="$(awk '/^Length s/ {print $3}' <<<"$stats")"
    # Full-scale samples: only a hard clip reaches +-32767 after the soft clip.
    samples="$(sox "$f" -t s16 - | od -An -v -td2 -w2)"
    clipped="$(awk '$1 >= 32767 || $1 <= -32767 {n++} END {print n + 0}' <<<"$samples")"
    end="$(tail -n 1 <<<"$samples" | awk '{v = $1 < 0 ? -$1 : $1; if (v == 0) print "-inf"; else printf "%.1f", 20 * log(v / 32768) / log(10)}')"
    printf '%-14s %8s %9s %9s %8s %9s\n' "$(basename "$f" .wav)" "$length" "$peak" "$rms" "$clipped" "$end"
done

# The seam: the last and first samples of the loop and the largest step between
# neighbouring samples within 10 ms on either side of it, against the largest step anywhere.
sox "$out/music_twice.wav" -t s16 - | od -An -v -td2 -w2 | awk '
    { s[NR - 1] = $1 }
    END {
        n = NR / 2; seam = 0; any = 0
        for (k = 1; k < NR; k++) {
            d = s[k] - s[k - 1]; if (d < 0) d = -d
            if (d > any) any = d
            if (k > n - 441 && k < n + 441 && d > seam) seam = d
        }
        printf "loop seam: last sample %d, first sample %d, largest step near the seam %d, anywhere %d\n", s[n - 1], s[n], seam, any
    }'
