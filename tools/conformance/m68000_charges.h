// The places where this core's cycle charges are fixed apart from the MC68000's: each rule
// names the instruction family and the charge the core must make instead of the recorded one.
#pragma once

#include <cstddef>
#include <cstdint>

// What the rules read of a recorded case.
struct ChargeCase {
    uint16_t opcode;
    uint16_t ext;     // the word after the opcode
    uint16_t sr;      // before the instruction
    uint32_t vector;  // address of the exception vector the chip took, or 0
};

struct ChargeRule {
    const char* family;  // test file names ("ADD.w") or stems ("ADD"), space-separated; "" for all
    const char* rule;    // the core's charge, as the timing tables give it
    int (*charge)(const ChargeCase&);  // that charge for the case, or -1 where the rule is silent
};

extern const ChargeRule m68000_charge_rules[];
extern const size_t m68000_charge_rule_count;
