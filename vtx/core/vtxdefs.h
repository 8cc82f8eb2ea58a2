#pragma once

// Command, control, dialog and bitmap ids of the heartbeat monitor.

namespace vtx {

inline constexpr int IDM_EXIT = 110;
inline constexpr int IDM_PREFIX = 201;

// The start-up code sends IDB_START and IDB_RECORD through the window's command function, so
// --start and --record depend on these values matching what is handled there.
inline constexpr int IDB_CLEAR = 500;
inline constexpr int IDB_STOP = 501;
inline constexpr int IDB_START = 502;
inline constexpr int IDB_RECORD = 503;
inline constexpr int IDB_POINCARE = 504;
inline constexpr int IDB_SWAP = 505;
inline constexpr int IDB_MARK = 506;
inline constexpr int IDB_DELAY_UP = 507;
inline constexpr int IDB_DELAY_DOWN = 508;

// Value fields.
inline constexpr int IDT_AVG_RR = 12013;
inline constexpr int IDT_MIN_RR = 12014;
inline constexpr int IDT_MAX_RR = 12015;
inline constexpr int IDT_RUNTIME = 12017;
inline constexpr int IDT_DELAY = 12019;
inline constexpr int IDT_FILENAME = 12021;

// The comment on the prefix argument refers to this dialog by its number.
inline constexpr int IDD_PREFIX = 12500;
inline constexpr int IDE_PREFIX = 12501;

inline constexpr int IDBMP_STOP = 13007;
inline constexpr int IDBMP_START = 13000;
inline constexpr int IDBMP_RECORD = 13006;

}  // namespace vtx
