// SPDX-License-Identifier: GPL-3.0-or-later
// A small assembler over the opcode table for the routines that images carry: instructions
// and labels in order, laid out afterwards wherever the routine's words are to sit.
#pragma once

#include "compiler/picinstructions.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace movaldo::compiler {

class PicAssembler {
public:
    void label(const std::string& name);
    void op(const PicInstruction& in, int operand = 0);
    void jump(const PicInstruction& in, const std::string& target);

    std::size_t size() const { return m_items.size(); }
    // The instruction at `index` may skip the one after it.
    bool isSkip(std::size_t index) const;
    // The index of the instruction that follows `name`.
    std::size_t indexOf(const std::string& name) const { return m_labels.at(name); }
    // The words, instruction i at address(i), each jump to a label taken to that label's address.
    std::vector<std::uint16_t> words(const std::function<int(std::size_t)>& address) const;

private:
    struct Item {
        const PicInstruction* in;
        int operand;
        std::string target;
    };
    std::vector<Item> m_items;
    std::map<std::string, std::size_t> m_labels;
};

} // namespace movaldo::compiler
