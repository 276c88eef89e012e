#pragma once

#include <cstdint>

// The plasma blend and frame in the processor's vector instructions. Every path gives
// exactly the pixels of the plain blend; they differ only in speed. Which ones
// exist depends on the processor the program runs on and the one it was built
// for, so the choice is made at run time.
class PlasmaBlend {
public:
    enum class Path { Portable, Avx2, Avx512 };

    // One blend of a frame of palette indices over source into destination.
    struct Job {
        const std::uint8_t* frame = nullptr;
        int frameWidth = 0;
        const std::uint32_t* palette = nullptr; // 256 colours
        const std::uint32_t* source = nullptr;
        std::uint32_t* destination = nullptr;
        int rows = 0;
        int columns = 0;
        int rowLength = 0;
        int level = 0; // 0 to 256
    };

    // A frame of palette indices made of one sum per row and one per column:
    // byte (y, x) is the low byte of rowSums[y] + columnSums[x].
    struct Fill {
        std::uint8_t* frame = nullptr;
        int width = 0;
        int height = 0;
        const std::uint8_t* rowSums = nullptr;
        const std::uint8_t* columnSums = nullptr;
    };

    // Whether this build on this processor can run the path; Portable always can.
    static bool Supports(Path path);
    // The quickest path this build on this processor can run.
    static Path Fastest();
    // Runs a vector path; false, touching nothing, when the path is Portable,
    // cannot run here, or the job is outside what the vector code handles.
    static bool Run(Path path, const Job& job);
    // Fills a frame on a vector path; false, touching nothing, as for Run.
    static bool Run(Path path, const Fill& fill);
};
