// The floating-point control state of the calling thread: on x86 the SSE
// control and status register and the x87 control word. Plug-ins that set
// flush-to-zero or a rounding mode for their own work must put them back.
#include "suite.h"

namespace torture {

#if defined(__x86_64__) || defined(__i386__)

FpState readFpState() {
    FpState s;
    uint32_t csr = 0;
    uint16_t cw = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(csr));
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    // The exception flags are status, not control: arithmetic sets them.
    s.mxcsr = csr & ~0x3Fu;
    s.x87 = cw;
    return s;
}

void writeFpState(const FpState& state) {
    uint32_t csr = 0;
    __asm__ __volatile__("stmxcsr %0" : "=m"(csr));
    csr = (csr & 0x3Fu) | state.mxcsr;
    uint16_t cw = state.x87;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(csr));
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
}

#else

FpState readFpState() { return FpState{}; }
void writeFpState(const FpState&) {}

#endif

}  // namespace torture
