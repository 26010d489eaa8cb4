// The options file ("options.dat"): its reader over any bytes.
#include "game/cpp/io/options.h"
#include "tests/fuzz/fuzz_support.h"
#include "tlib0/cpp/exception.h"

VANTREL_FUZZ_TARGET(data, size) {
    try {
        (void)tovak::vantrel::readOptions(vantrel_fuzz::streamOf(data, size));
    } catch (const tovak::ParseException&) {
    } catch (const tovak::InvalidArgumentException&) {
    }
}

VANTREL_FUZZ_SEEDS(seeds) {
    // What the game writes, for a few sets of switches.
    for (unsigned bits : {0u, 1u, 0x55u, 0xffu}) {
        tovak::ref<tovak::io::BufferOutputStream> out(new tovak::io::BufferOutputStream(256, 256));
        tovak::vantrel::writeOptions(bits, out);
        tovak::ref<tovak::Buffer> written = out->toBuffer();
        seeds.add("options-" + std::to_string(bits) + ".dat",
                  std::string(reinterpret_cast<const char*>(written->data), written->size));
    }
}
