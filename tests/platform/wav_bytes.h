// Little-endian byte writer for the WAV images the audio tests build by hand.
#pragma once

#include <cstdint>
#include <vector>

struct WavBytes {
    std::vector<unsigned char> b;

    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void u16(uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    }
    void tag(const char* s) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(s[i]));
    }
};
