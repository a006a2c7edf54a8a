// fuzz-libs: zem::engine
// Drives the transport clock with an arbitrary stream of MIDI real-time and
// song-position messages at arbitrary arrival times; the readouts must stay
// inside their ranges whatever arrives.
#include "engine/TransportClock.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zem::tovens::TransportClock clock;
    clock.setMode (zem::tovens::TransportClock::midiIn);
    double t = 0.0;
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        const auto status = data[i];
        t += data[i + 1] * 0.0005; // 0..127 ms between messages
        switch (status)
        {
            case 0xf8: clock.onClockTick (t); break;
            case 0xfa: clock.onStart (t); break;
            case 0xfb: clock.onContinue (t); break;
            case 0xfc: clock.onStop (t); break;
            case 0xf2: clock.onSongPosition (data[i + 1] * 128 + (i + 2 < size ? data[i + 2] : 0)); break;
            default: clock.checkForLostClock (t); break;
        }
        const auto tempo = clock.getTempo();
        if (! (tempo >= 1.0 && tempo <= 999.0) || ! std::isfinite (clock.getPosition()))
            std::abort();
    }
    return 0;
}
