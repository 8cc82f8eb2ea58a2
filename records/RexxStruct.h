#pragma once

// The record the workbench and the macro host share (REXXSTRUCT), and the message and command
// ids the host posts to the workbench.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "EventSemaphore.h"
#include "Kov_memory.h"
#include "MessageQueue.h"
#include "Shell.h"

namespace kov {

// Records of analyses and settings the functions read; their layouts belong to the workbench.
struct KESTRUCT;
struct LYASTRUCT;
struct CORDIMSTRUCT;
struct PLOTDATA;
struct PREFERENCES;
struct ESTIMATORS;

// Size of the text fields of REXXSTRUCT, terminating zero included.
inline constexpr std::size_t kRexxTextSize = 256;

// One printer queue as the spooler lists it; fsType carries PRQ3_TYPE_APPDEFAULT for the
// application-default queue.
struct PRQINFO3 {
    std::string pszName;
    unsigned fsType = 0;
};
inline constexpr unsigned PRQ3_TYPE_APPDEFAULT = 0x0004;

// Message numbers of the window system that the host posts: a command for the target window
// (mp1 the command id, mp2 its parameter), and an invalidation of the target's whole area, after
// which it repaints.
inline constexpr int kRexxWmCommand = 0x0020;
inline constexpr int kRexxWmPaint = 0x0023;

// Main-window commands that only macros send.
enum RexxCommand : int {
    kRexxCmdTsOffset = 111,
    kRexxCmdRankDirect = 320,
    kRexxCmdOutputWindow = 618,
    kRexxCmdInputDialog = 619,
    kRexxCmdFillFactorDirect = 1000,
    kRexxCmdMutualInfoDirect = 1001,
    kRexxCmdSvdDirect = 1002,
    kRexxCmdLoadFile = 1003,
    kRexxCmdPrintQueue = 1004,
    kRexxCmdSaveSelected = 1005,
    kRexxCmdMetaFile = 1006,
    kRexxCmdAddSpecialPoint = 1007,
    kRexxCmdShowSpecialPoints = 1008,
    kRexxCmdMaxLyapDirect = 1031,
    kRexxCmdCorrSumDirect = 1032,
    kRexxCmdFnnDirect = 1034,
    kRexxCmdSurrogateDirect = 1035,
    kRexxCmdRqaDirect = 1036,
};

// Commands of the output window.
inline constexpr int kRexxWinClose = 1;
inline constexpr int kRexxWinSave = 3102;
inline constexpr int kRexxWinCopy = 3103;
// Messages to the output window: append MleText; the macro has ended.
inline constexpr int kRexxMsgAppend = WM_USER + 10;
inline constexpr int kRexxMsgEnded = WM_USER + 11;

// The record shared by the workbench and the macro host; one static instance, KovRexx, lives in
// the workbench. The record's own fields in their order, then the platform services the host
// reaches through the workbench (the window queue, the shell, the spooler).
struct REXXSTRUCT {
    char RunFile[kRexxTextSize] = {};
    int hwnd = 0;                      // main client window: target of every request
    EventSemaphore* hev = nullptr;     // "\SEM32\KOVREXX": request completion
    EventSemaphore* hevMle = nullptr;  // "\SEM32\REXXMLE": output-window handshakes
    int IsRunning = 0;
    int Sound = 1;
    int ipar_1 = 0;
    int ipar_2 = 0;
    int ipar_3 = 0;
    int ipar_4 = 1;
    // A fifth integer and a real argument of a direct request (CALCRQA's v_min and radius).
    int ipar_5 = 0;
    double dpar_1 = 0.0;
    // Cleared by the main thread when a request fails; closing may clear it again while the
    // released macro thread reads it.
    std::atomic<int> ReturnFlag = 1;
    // The output window; 0 while none exists. The main thread sets and clears it while the macro
    // thread may be about to post to it.
    std::atomic<int> hwndRexx = 0;
    char MleText[kRexxTextSize] = {};
    char RxText[kRexxTextSize] = {};
    int VisualMode = 0;
    // 1 while a macro waits for a repaint; read by the main thread at the end of every paint.
    std::atomic<int> RexxPaint = 0;
    PTSSTR* pTs = nullptr;
    HEADER* pHeader = nullptr;
    MAIN_EMB_PARAMETERS* pEmbPar = nullptr;
    SAVESTRUCT* pSaving = nullptr;
    KESTRUCT* pEntropy = nullptr;
    LYASTRUCT* pLyapunov = nullptr;
    CORDIMSTRUCT* pCorDim = nullptr;
    PLOTDATA* pPlotData = nullptr;
    PREFERENCES* pPref = nullptr;
    ESTIMATORS* pEstimators = nullptr;  // the reference estimators' results

    MessageQueue* Queue = nullptr;  // the main thread's queue: every request is posted here
    // Beeps of the macro thread (failed registration, ADDSPECIALPOINTS); called on that thread.
    Shell* pShell = nullptr;
    // Lists the printer queues for PRINTSCREEN; none set means no printer.
    std::function<std::vector<PRQINFO3>()> EnumPrinterQueues;
};

}  // namespace kov
