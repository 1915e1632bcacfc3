// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/picassembler.h"

namespace movaldo::compiler {

void PicAssembler::label(const std::string& name)
{
    m_labels[name] = m_items.size();
}

void PicAssembler::op(const PicInstruction& in, int operand)
{
    m_items.push_back({&in, operand, {}});
}

void PicAssembler::jump(const PicInstruction& in, const std::string& target)
{
    m_items.push_back({&in, 0, target});
}

bool PicAssembler::isSkip(std::size_t index) const
{
    const PicInstruction* in = m_items[index].in;
    return in == &kBtfsc || in == &kBtfss || in == &kDecfsz;
}

std::vector<std::uint16_t> PicAssembler::words(const std::function<int(std::size_t)>& address) const
{
    std::vector<std::uint16_t> out;
    out.reserve(m_items.size());
    for (const Item& item : m_items) {
        const int operand = item.target.empty() ? item.operand : address(m_labels.at(item.target));
        out.push_back(encode(*item.in, operand));
    }
    return out;
}

} // namespace movaldo::compiler
