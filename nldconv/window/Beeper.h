#pragma once

namespace kov {

// Plays a tone of `hertz` for `ms` milliseconds on the sound device when there is one, else rings
// the terminal's bell on standard error. Returns when the tone has ended.
void PlayBeep(int hertz, int ms);

}  // namespace kov
