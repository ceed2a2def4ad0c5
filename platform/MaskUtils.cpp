// Edit-mask formatting of finished values. A mask is read once into its items (input slots and
// literal characters) and its save flag; the value, taken as UTF-8 characters, is then spread over
// the items from the left, or from the right with the "!" directive.
#include "MaskUtils.h"

#include "SysUtils.h"

#include <vector>

namespace kp {

namespace {

struct TMaskItem {
    bool Slot;
    std::string Literal; // one character, for literals
};

struct TMask {
    std::vector<TMaskItem> Items;
    bool Reverse = false;
    bool SaveLiterals = true;
};

bool IsSlotChar(char c) {
    return std::string_view("LlAaCc09#").find(c) != std::string_view::npos;
}

bool IsDirective(char c) {
    return c == '!' || c == '>' || c == '<';
}

// The length of the mask body: the fields after it start at an unescaped ";" among the last four
// characters of the mask.
size_t BodyLength(std::string_view mask) {
    if (mask.size() < 4)
        return mask.size();
    for (size_t i = mask.size() - 4; i < mask.size(); ++i)
        if (mask[i] == ';' && (i == 0 || mask[i - 1] != '\\'))
            return i;
    return mask.size();
}

TMask ParseMask(std::string_view mask) {
    TMask result;
    const size_t body = BodyLength(mask);
    if (body + 1 < mask.size())
        result.SaveLiterals = mask[body + 1] != '0';
    for (size_t i = 0; i < body;) {
        const char c = mask[i];
        if (c == '\\' && i + 1 < body) {
            const size_t next = Utf8NextChar(mask, i + 1);
            result.Items.push_back({false, std::string(mask.substr(i + 1, next - i - 1))});
            i = next;
        } else if (IsDirective(c)) {
            result.Reverse = result.Reverse || c == '!';
            ++i;
        } else if (IsSlotChar(c)) {
            result.Items.push_back({true, {}});
            ++i;
        } else {
            const size_t next = Utf8NextChar(mask, i);
            result.Items.push_back({false, std::string(mask.substr(i, next - i))});
            i = next;
        }
    }
    return result;
}

std::vector<std::string> Characters(std::string_view text) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        const size_t next = Utf8NextChar(text, i);
        chars.emplace_back(text.substr(i, next - i));
        i = next;
    }
    return chars;
}

std::string Join(const std::vector<std::string> &chars) {
    std::string out;
    for (const std::string &c : chars)
        out += c;
    return out;
}

// The value holds no literals: they are inserted between its characters.
std::string InsertLiterals(const TMask &mask, std::vector<std::string> chars) {
    const std::string blank = " ";
    if (!mask.Reverse) {
        size_t at = 0;
        for (const TMaskItem &item : mask.Items) {
            if (!item.Slot)
                chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(std::min(at, chars.size())),
                             item.Literal);
            else if (at >= chars.size())
                chars.push_back(blank);
            ++at;
        }
        return Join(chars);
    }
    size_t at = chars.size();
    for (auto item = mask.Items.rbegin(); item != mask.Items.rend(); ++item) {
        if (!item->Slot)
            chars.insert(chars.begin() + static_cast<std::ptrdiff_t>(at), item->Literal);
        else if (at == 0)
            chars.insert(chars.begin(), blank);
        else
            --at;
    }
    return Join(chars);
}

// The value holds its literals: each segment between them is spread over its slots.
std::string PadSegments(const TMask &mask, const std::vector<std::string> &chars) {
    std::string out;
    size_t at = 0;
    for (size_t k = 0; k < mask.Items.size(); ++k) {
        const TMaskItem &item = mask.Items[k];
        if (!item.Slot) {
            if (at < chars.size() && chars[at] == item.Literal)
                ++at;
            out += item.Literal;
            continue;
        }
        const TMaskItem *next = nullptr;
        for (size_t j = k + 1; j < mask.Items.size() && !next; ++j)
            if (!mask.Items[j].Slot)
                next = &mask.Items[j];
        const bool segmentEnds = at >= chars.size() || (next && chars[at] == next->Literal);
        out += segmentEnds ? std::string(" ") : chars[at++];
    }
    for (; at < chars.size(); ++at)
        out += chars[at];
    return out;
}

} // namespace

std::string FormatMaskText(std::string_view EditMask, std::string_view Value) {
    const TMask mask = ParseMask(EditMask);
    const std::vector<std::string> chars = Characters(Value);
    return mask.SaveLiterals ? PadSegments(mask, chars) : InsertLiterals(mask, chars);
}

} // namespace kp
