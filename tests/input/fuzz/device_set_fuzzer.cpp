// libFuzzer target: the device-set loader on one input, as file bytes.
// Build: CXX=clang++ cmake -B build-fuzz -G Ninja -DMORVEK_GUI=OFF -DMORVEK_LIBFUZZER=ON
//        ninja -C build-fuzz device_set_fuzzer && build-fuzz/bin/device_set_fuzzer -max_total_time=60

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "input/device_set_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::string fault = morvek::test::deviceSetFault(bytes);
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
