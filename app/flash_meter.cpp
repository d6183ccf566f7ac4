/*
 * Turns frames into a count of large-area flashes in four steps. ResetFlashMeter must run first,
 * because AddFlashFrame takes its pixel count from the arrays it sizes. Each AddFlashFrame
 * converts pixels to relative luminance, follows each pixel's rises and falls, and files them in
 * the rises and falls records. When the pending changes of one direction cover enough of the
 * screen, it records a transition and takes those changes. CountFlashes then pairs opposing
 * transitions into flashes and finds the busiest second.
 */
#include "app/flash_meter.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Relative luminance of each 8-bit sRGB channel value, linearised.
const std::array<float, 256>& LinearOfByte() {
    // The table is built once, on first use, with the sRGB transfer curve.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int v = 0; v < 256; ++v) {
            const double c = v / 255.0;
            t[static_cast<size_t>(v)] =
                static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

// A pixel changing the same way soon after a transition is that change reaching it a
// little later, and belongs to it, unless the transition already took its previous change.
void NoteChange(PixelChanges& c, size_t i, float time) {
    // A change attaches to the last transition only if it comes within kConcurrent of it and that
    // transition did not already take this pixel's previous change; otherwise it stays free for a
    // later transition.
    const bool repeat = c.takenBy[i] == c.lastTransition;
    c.at[i] = time;
    c.takenBy[i] = !repeat && time <= c.lastTransition + FlashMeter::kConcurrent ? c.lastTransition : PixelChanges::kNotTaken;
}

bool Pending(const PixelChanges& c, size_t i, float time) {
    // Pending means the change happened within the last 0.25 s and no transition has taken it.
    return c.at[i] > time - FlashMeter::kConcurrent && c.takenBy[i] == PixelChanges::kNotTaken;
}

// Counts a transition when the pending changes cover enough of the screen, and takes them.
void Judge(FlashMeter& meter, PixelChanges& c, int64_t pending, int8_t direction, float time) {
    const size_t n = c.at.size();
    // For 1280 x 720 (921600 pixels), a transition needs 230400 pending changes.
    if (static_cast<float>(pending) < FlashMeter::kMinArea * static_cast<float>(n)) return;
    meter.transitions.push_back({time, direction});
    for (size_t i = 0; i < n; ++i)
        if (Pending(c, i, time)) c.takenBy[i] = time;
    c.lastTransition = time;
}

}  // namespace

void ResetFlashMeter(FlashMeter& meter, int32_t width, int32_t height) {
    // A negative size gives zero pixels; frames are then only counted.
    const size_t n = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    meter = FlashMeter{};
    meter.width = width;
    meter.height = height;
    meter.direction.assign(n, 0);
    meter.extreme.assign(n, 0.0f);
    meter.low.assign(n, 0.0f);
    meter.high.assign(n, 0.0f);
    for (PixelChanges* c : {&meter.rises, &meter.falls}) {
        // -1e30 means never changed, so no pixel starts pending.
        c->at.assign(n, -1e30f);
        c->takenBy.assign(n, PixelChanges::kNotTaken);
    }
}

void AddFlashFrame(FlashMeter& meter, const unsigned char* rgba, float time) {
    const std::array<float, 256>& lin = LinearOfByte();
    const size_t n = meter.direction.size();
    // The first frame only seeds low and high; nothing can change yet.
    const bool first = meter.frames == 0;
    meter.frames += 1;
    if (n == 0) return;
    int64_t risen = 0, fallen = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* p = rgba + 4 * i;
        const float l = 0.2126f * lin[p[0]] + 0.7152f * lin[p[1]] + 0.0722f * lin[p[2]];
        if (first) {
            meter.low[i] = meter.high[i] = l;
            continue;
        }
        int8_t& dir = meter.direction[i];
        float& ext = meter.extreme[i];
        int8_t change = 0;
        // Before its first change, a pixel rises when it is 0.1 above the darkest level seen and
        // that level is below 0.8; for example, darkest 0.05 and now 0.2. It falls when it is 0.1
        // below the brightest level seen and now below 0.8.
        if (dir == 0) {
            float& lo = meter.low[i];
            float& hi = meter.high[i];
            lo = std::min(lo, l);
            hi = std::max(hi, l);
            if (l - lo >= FlashMeter::kMinChange && lo < FlashMeter::kDarkerBelow)
                change = 1;
            else if (hi - l >= FlashMeter::kMinChange && l < FlashMeter::kDarkerBelow)
                change = -1;
        } else if (dir > 0) {
            // After a rise, the pixel follows its peak. A peak of 0.9 followed by 0.75 counts as a
            // fall, because 0.75 is below 0.8.
            ext = std::max(ext, l);
            if (ext - l >= FlashMeter::kMinChange && l < FlashMeter::kDarkerBelow) change = -1;
        } else {
            // After a fall, the pixel follows its darkest level and rises 0.1 above it only while
            // that level is below 0.8.
            ext = std::min(ext, l);
            if (l - ext >= FlashMeter::kMinChange && ext < FlashMeter::kDarkerBelow) change = 1;
        }
        if (change != 0) {
            dir = change;
            // The extreme restarts at the level of the change.
            ext = l;
            NoteChange(change > 0 ? meter.rises : meter.falls, i, time);
        }
        risen += Pending(meter.rises, i, time);
        fallen += Pending(meter.falls, i, time);
    }
    // Within one frame, rises are judged before falls.
    Judge(meter, meter.rises, risen, 1, time);
    Judge(meter, meter.falls, fallen, -1, time);
}

FlashCount CountFlashes(const FlashMeter& meter) {
    struct Flash {
        float start, end;
    };
    std::vector<Flash> flashes;
    // The pointer stays valid because the transitions are not changed during the count. An
    // unpaired transition, or one of the same direction, becomes the new open one.
    const FlashTransition* open = nullptr;  // a transition waiting for its opposite
    for (const FlashTransition& t : meter.transitions) {
        // For example, a rise at 2.0 and a fall at 2.6 make the flash [2.0, 2.6], and neither
        // transition can pair again.
        if (open != nullptr && open->direction != t.direction && t.time - open->time <= 1.0f) {
            flashes.push_back({open->time, t.time});
            open = nullptr;
        } else {
            open = &t;
        }
    }
    FlashCount count;
    count.flashes = static_cast<int32_t>(flashes.size());
    count.transitions = static_cast<int32_t>(meter.transitions.size());
    for (size_t i = 0; i < flashes.size(); ++i) {
        int32_t within = 0;
        // Flashes follow each other in time, so from flash i this counts those ending within 1 s
        // of its start. Flashes starting at 0, 0.3 and 0.6 and ending at 0.2, 0.5 and 0.9 give 3.
        for (size_t j = i; j < flashes.size() && flashes[j].end - flashes[i].start <= 1.0f; ++j) ++within;
        count.maxPerSecond = std::max(count.maxPerSecond, within);
    }
    return count;
}
