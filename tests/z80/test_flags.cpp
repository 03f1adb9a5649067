// Flag bits 3 and 5 (and H, P/V of repeated block I/O) where zexdoc and zexall do not look:
// SCF and CCF after instructions that did or did not write the flags, and block repeats.
#include "tests/z80/z80_fixture.h"

namespace {

struct ScfCase {
    const char* proves;
    std::initializer_list<uint8_t> code;  // ends with the SCF or CCF under test
    uint8_t f;                            // F after it
};

struct BlockCase {
    const char* proves;
    uint16_t at;  // address of the instruction
    uint8_t opcode;  // after ED
    uint16_t bc, hl;
    uint8_t a, byte;  // A, and the byte at HL
    uint8_t f;        // F after one step
    bool repeats;     // PC rewound to the instruction
};

// Runs one step of each case's block instruction, DE = 0x0300.
class Z80BlockTest : public Z80Test {
protected:
    void run_cases(std::initializer_list<BlockCase> cases) {
        for (const BlockCase& t : cases) {
            SCOPED_TRACE(t.proves);
            SetUp();
            poke(t.at, {0xED, t.opcode});
            poke(t.hl, {t.byte});
            z.pc = t.at;
            z.bc = t.bc;
            z.hl = t.hl;
            z.de = 0x0300;
            z.a = t.a;
            run_one();
            EXPECT_EQ(z.f, t.f);
            EXPECT_EQ(z.pc, t.repeats ? t.at : uint16_t(t.at + 2));
        }
    }
};

}  // namespace

TEST_F(Z80Test, ScfAndCcfTakeBits3And5FromQ) {
    // The stack holds AF = 0x0028 (F with bits 5 and 3 set, A = 0) for POP AF.
    const ScfCase cases[] = {
        {"SCF after POP AF, which loads F without writing flags: A OR F", {0xF1, 0x37}, 0x29},
        {"SCF after CP 0x28, which wrote them: A alone", {0xF1, 0xFE, 0x28, 0x37}, 0x81},
        {"SCF after CP then NOP: A OR F again", {0xF1, 0xFE, 0x28, 0x00, 0x37}, 0xA9},
        {"SCF after SCF: the first wrote the flags", {0xF1, 0x37, 0x37}, 0x01},
        {"CCF after CP 0x28: A alone, H takes the old carry", {0xF1, 0xFE, 0x28, 0x3F}, 0x90},
        {"CCF after CP then LD B,A: A OR F", {0xF1, 0xFE, 0x28, 0x47, 0x3F}, 0xB8},
        {"SCF after BIT 0,A (CB prefix) wrote the flags", {0xF1, 0xCB, 0x47, 0x37}, 0x45},
        {"SCF after RES 0,A (CB prefix) wrote none", {0xF1, 0xCB, 0x87, 0x37}, 0x29},
        {"SCF after NEG (ED prefix) wrote the flags", {0xF1, 0xED, 0x44, 0x37}, 0x41},
        {"SCF after LD I,A (ED prefix) wrote none", {0xF1, 0xED, 0x47, 0x37}, 0x29},
        {"SCF after ADD IX,BC (DD prefix) wrote the flags", {0xF1, 0xDD, 0x09, 0x37}, 0x01},
    };
    for (const ScfCase& t : cases) {
        SCOPED_TRACE(t.proves);
        SetUp();
        poke(0x1FFE, {0x28, 0x00});
        z.sp = 0x1FFE;
        uint16_t at = 0x0100;
        for (uint8_t b : t.code) poke(at++, {b});
        while (z.pc != at) run_one();
        EXPECT_EQ(z.f, t.f);
    }
}

TEST_F(Z80Test, AnInterruptLeavesQClear) {
    poke(0x0100, {0xFE, 0x28});  // CP 0x28: F = 0xBB with bits 5 and 3
    poke(0x0038, {0x37});        // SCF in the handler
    z.im = 1;
    z.iff = 3;
    run_one();
    z80_raise_irq(&z);
    z.cycles = 0;
    z80_run_cycles(&z, 13 + 1);
    EXPECT_EQ(z.pc, 0x0039);
    EXPECT_EQ(z.f, 0xA9) << "A OR F: the interrupt wrote no flags";
}

TEST_F(Z80BlockTest, RepeatsTakeBits3And5FromThePc) {
    // LDI/LDD/CPI with A and the byte chosen so that the rule of a last step gives the other
    // bits 3 and 5 than the PC does.
    run_cases({
        {"LDIR going round at 0x1000: PC gives none", 0x1000, 0xB0, 2, 0x0200, 0x0A, 0x00, 0x04, true},
        {"LDIR going round at 0x2800: PC gives both", 0x2800, 0xB0, 2, 0x0200, 0x00, 0x00, 0x2C, true},
        {"LDIR's last step: from the byte plus A", 0x2800, 0xB0, 1, 0x0200, 0x0A, 0x00, 0x28, false},
        {"LDDR going round at 0x0800: bit 3 only", 0x0800, 0xB8, 2, 0x0200, 0x22, 0x00, 0x0C, true},
        {"CPIR going round at 0x2800", 0x2800, 0xB1, 2, 0x0200, 0x55, 0x00, 0x2E, true},
        {"CPDR going round at 0x1000", 0x1000, 0xB9, 2, 0x0200, 0x0A, 0x00, 0x06, true},
        {"CPIR finding the byte stops: rule of a last step", 0x2800, 0xB1, 5, 0x0200, 0x3A, 0x3A, 0x46, false},
        {"LDI never repeats", 0x2800, 0xA0, 2, 0x0200, 0x00, 0x00, 0x04, false},
    });
}

TEST_F(Z80BlockTest, IoRepeatsAdjustHAndParity) {
    // OUTI's flags: N from the byte's bit 7, H and C from byte + L (after the step) above 0xFF,
    // P from the parity of that sum's low three bits XOR B; a repeat then reworks H and P.
    run_cases({
        {"OTIR without a carry: B's low bits flip P", 0x0800, 0xB3, 0x0200, 0x1000, 0, 0x01, 0x08, true},
        {"OTIR, carry, negative byte: B - 1 flips nothing, H clear", 0x0800, 0xB3, 0x0200, 0x1000, 0, 0xFF, 0x0B, true},
        {"OTIR, carry, positive byte: B + 1 flips P", 0x0800, 0xB3, 0x0F00, 0x1080, 0, 0x7F, 0x0D, true},
        {"OTIR, carry, positive byte, B = 0x0F after: H set", 0x0800, 0xB3, 0x1000, 0x1080, 0, 0x7F, 0x1D, true},
        {"OTIR, carry, negative byte, B = 0x10 after: H set, P flips", 0x0400, 0xB3, 0x1100, 0x1000, 0, 0xFF, 0x17, true},
        {"OTIR's last step keeps the plain rule", 0x0800, 0xB3, 0x0100, 0x1000, 0, 0x01, 0x40, false},
        {"INIR reads 0xFF: carry with C + 1, negative", 0x0800, 0xB2, 0x0210, 0x1000, 0, 0x00, 0x0B, true},
        {"OTDR going round at 0x2800", 0x2800, 0xBB, 0x0200, 0x1001, 0, 0x01, 0x28, true},
    });
}
