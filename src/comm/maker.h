#pragma once
// The makers a PLC link can speak to. Any thread.

namespace morvek::comm {

// Mitsubishi and Keyence speak the MC protocol, Omron speaks FINS.
enum class Maker { None, Mitsubishi, Keyence, Omron };

inline bool isMcMaker(Maker maker) { return maker == Maker::Mitsubishi || maker == Maker::Keyence; }

}  // namespace morvek::comm
