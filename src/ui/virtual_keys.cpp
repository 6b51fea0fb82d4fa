/*
 * Converts between Qt key codes and the vk codes. Named keys go through one table that both
 * directions search in order, F1 to F12 map by offset, and digits and upper-case letters pass
 * through as they are. Any other key gives 0 one way and Qt::Key_unknown the other.
 */
#include "ui/virtual_keys.h"

#include <Qt>

namespace vk {

namespace {
struct Pair {
    int qt;
    quint16 key;
};
constexpr Pair kNamed[] = {
    {Qt::Key_Backspace, Back}, {Qt::Key_Tab, Tab},       {Qt::Key_Return, Return},
    {Qt::Key_Enter, Return},   {Qt::Key_Escape, Escape}, {Qt::Key_Space, Space},
    {Qt::Key_PageUp, Prior},   {Qt::Key_PageDown, Next}, {Qt::Key_End, End},
    {Qt::Key_Home, Home},      {Qt::Key_Left, Left},     {Qt::Key_Up, Up},
    {Qt::Key_Right, Right},    {Qt::Key_Down, Down},     {Qt::Key_Insert, Insert},
    {Qt::Key_Delete, Delete},
};
}  // namespace

quint16 fromQtKey(int qtKey) {
    for (const Pair& p : kNamed)
        if (p.qt == qtKey) return p.key;
    // Qt::Key_F5 is Qt::Key_F1 + 4, so it gives F1 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return static_cast<quint16>(F1 + (qtKey - Qt::Key_F1));
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return static_cast<quint16>(qtKey);
    // Punctuation travels as its character alone: its ASCII code would read
    // as a named key ('%' as Left, '.' as Delete).
    return 0;
}

int toQtKey(quint16 key) {
    // Return is in the table twice; the first match wins, so it maps back to Qt::Key_Return and
    // never to Qt::Key_Enter.
    for (const Pair& p : kNamed)
        if (p.key == key) return p.qt;
    if (key >= F1 && key <= F12) return Qt::Key_F1 + (key - F1);
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return key;
    return Qt::Key_unknown;
}

}  // namespace vk
