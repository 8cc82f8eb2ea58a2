// KOVREXX driven by real REXX macros on Regina, against a fake main side.

#define INCL_RXFUNC
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rexxsaa.h>

#include <cmath>
#include <chrono>
#include <cstring>
#include <limits>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeMainSide.h"
#include "InterpreterFaults.h"
#include "MacroCommands.h"
#include "RexxHost.h"
#include "TempDir.h"
#include "Workbench.h"

namespace {

using kovtest::FakeMainSide;
using kovtest::kMainWindow;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// REXX helper appended to test macros: evaluates an expression and yields its value, or
// "ERR n" when the call raised the syntax condition n (40 = incorrect call).
const char* const kTryRoutine = R"(
exit 0
try: procedure
  signal on syntax name failed
  interpret 'value = ' arg(1)
  return value
failed:
  return 'ERR' rc
)";

// One row of a table: a REXX expression and the text it must yield. The call is pasted between
// double quotes in the macro, so its own strings have to use single quotes.
struct Case {
    const char* call;
    // Compared as text, so GETACFMIN's 0.300000 needs all its decimals; "ERR 40" stands for a call
    // that raised syntax error 40.
    const char* result;
};

// Runs each call in one macro and returns one line per call.
std::vector<std::string> evaluate(FakeMainSide& main, const std::vector<Case>& cases) {
    std::string macro = "/* cases */\n";
    for (const Case& c : cases) {
        // A row such as GETTSDIM() becomes say '[' || try("GETTSDIM()") || ']'. Going through try
        // turns a syntax error into a value, so one refused call does not end the macro and the
        // rows after it still run. The brackets make an empty result visible as [].
        macro += "say '[' || try(\"" + std::string(c.call) + "\") || ']'\n";
    }
    // Must come after the last say line: the routine text opens with exit 0, which ends the macro
    // before it could fall into the procedure.
    macro += kTryRoutine;
    const kov::MacroResult r = main.run(macro);
    EXPECT_TRUE(r.Started);
    EXPECT_EQ(r.StartRc, 0);
    return main.output();
}

// Rows run in order in a single macro against the same store, so a setter in one row changes what
// a getter in a later row returns. Tables here rely on that; reordering rows can change their
// results.
void expectResults(FakeMainSide& main, const std::vector<Case>& cases) {
    const std::vector<std::string> lines = evaluate(main, cases);
    // Guards the indexing below when a macro ends early. It returns from this helper only, so the
    // calling test goes on to its own checks.
    ASSERT_EQ(lines.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(lines[i], std::string("[").append(cases[i].result).append("]")) << cases[i].call;
    }
}

// Every main-window request was completed by exactly one post after a reset.
void expectOnePostPerRequest(const FakeMainSide& main) {
    for (const kovtest::Seen& s : main.seen()) {
        if (s.message.target == kMainWindow) {
            // The count is taken when the request arrives. A leftover post here would let the
            // macro's wait end before its request had been handled.
            EXPECT_EQ(s.hevPostsBefore, 0u) << "request " << s.message.mp1;
        }
    }
}

// A series of the given shape with the autocorrelation of x set to acf (other columns 0).
void loadSeries(FakeMainSide& main, int rows, int columns, const std::vector<double>& acf = {}) {
    // Fills the store directly, without a load request, so that commands() stays empty until the
    // macro itself sends something.
    kov::STORE& s = main.store;
    s.Header.Size = rows;
    // The loaded length is kept apart from the current length in Size, which a macro may shorten
    // and lengthen again up to this value.
    s.Header.Size_Org = rows;
    s.Header.ndim = columns;
    s.Header.Kind = 1;
    s.Pts.TSMatrix = kov::AllocateBlock(static_cast<std::size_t>(rows) * columns);
    // Both pointers name the same block, the state of a series whose start has not been moved.
    s.Pts.BAKMatrix = s.Pts.TSMatrix;
    if (!acf.empty()) {
        s.Pts.ACFMatrix = kov::AllocateBlock(acf.size() * columns);
        // Values of one lag lie side by side, one per column, so x at lag i is element i *
        // columns: with 3 columns, lag 3 is element 9.
        for (std::size_t i = 0; i < acf.size(); ++i) {
            (*s.Pts.ACFMatrix)[i * columns] = acf[i];
        }
    }
}

// The fake main side has no policy here and refuses what it is asked, so a request shows up as the
// result 1 (an empty text for QUERY). A row with ERR 40 was turned down inside the function,
// before a request was made.
TEST(KovRexx, EveryFunctionWithBadArgumentsAndNoSeriesCompletes) {
    FakeMainSide main;
    expectResults(main, {
                            {"CALCAUTOCORRELATION()", "1"},
                            {"CALCAUTOCORRELATION(1)", "ERR 40"},
                            {"CALCLYAPUNOV()", "1"},
                            {"CALCLYAPUNOV(1)", "ERR 40"},
                            {"CALCPREDICTIONERROR()", "1"},
                            {"CALCPREDICTIONERROR(1)", "ERR 40"},
                            {"CALCMUTUALINFORMATION()", "1"},
                            {"CALCMUTUALINFORMATION(1,2,3)", "ERR 40"},
                            {"CALCMUTUALINFORMATION(1,2,3,4)", "1"},
                            {"CALCSINGULARVALUES()", "1"},
                            {"CALCSINGULARVALUES(1,2)", "ERR 40"},
                            {"CALCSINGULARVALUES(1,2,3)", "1"},
                            {"CALCKOLMOGOROV()", "1"},
                            {"CALCKOLMOGOROV(1)", "ERR 40"},
                            {"CALCFILLFACTOR()", "1"},
                            {"CALCFILLFACTOR(1,10,0)", "ERR 40"},
                            {"CALCFILLFACTOR(1,10,101)", "ERR 40"},
                            {"CALCFILLFACTOR(1,10)", "ERR 40"},
                            {"CALCFILLFACTOR(1,10,100)", "1"},
                            {"CALCWAVELET()", "1"},
                            {"CALCWAVELET(1)", "ERR 40"},
                            {"CALCCORRELATIONDIM()", "1"},
                            {"CALCCORRELATIONDIM(1)", "ERR 40"},
                            {"GETACFMIN(1,0)", "ERR 40"},
                            {"GETACFMIN(1)", "ERR 40"},
                            {"GETTSLENGTH()", "ERR 40"},
                            {"GETTSLENGTH(1)", "ERR 40"},
                            {"GETTSDIM()", "ERR 40"},
                            {"GETEMBEDDINGDIM(0)", "ERR 40"},
                            {"GETEMBEDDINGDIM(1)", "ERR 40"},
                            {"GETEMBEDDINGDIM()", "ERR 40"},
                            {"GETDELAY(0)", "ERR 40"},
                            {"GETDELAY()", "ERR 40"},
                            {"LOADTS()", "1"},
                            {"LOADTS('a.nld','b')", "ERR 40"},
                            {"LOADTS('missing.nld')", "1"},
                            {"PLOT1D(1)", "ERR 40"},
                            {"PLOT1D()", "ERR 40"},
                            {"PLOT3D('3D')", "ERR 40"},
                            {"PLOT3D('4D')", "ERR 40"},
                            {"PLOTACF(1)", "ERR 40"},
                            {"PRINTSCREEN()", "1"},
                            {"PRINTSCREEN(1)", "ERR 40"},
                            {"SAVETS()", "1"},
                            {"SAVETS(1,0)", "0"},
                            {"SAVETS(16384,0,'out')", "ERR 40"},
                            {"SAVETS(1,2,'out')", "ERR 40"},
                            {"SAVETS(1,0,'out')", "1"},
                            {"GETENTROPYVALUES(3)", "ERR 40"},
                            {"GETENTROPYVALUES()", "ERR 40"},
                            {"SAVEMETAFILE('plot.svg')", "1"},
                            {"SAVEMETAFILE()", "ERR 40"},
                            {"SETDELAY()", "ERR 40"},
                            {"SETEMBEDDINGDIM()", "ERR 40"},
                            {"ADDSPECIALPOINTS('CENTRE',1)", "ERR 40"},
                            {"ADDSPECIALPOINTS('CENTRE_OF_GRAVITY',6)", "ERR 40"},
                            {"ADDSPECIALPOINTS('CENTRE_OF_GRAVITY')", "ERR 40"},
                            {"ADDSPECIALPOINTS('CENTRE_OF_GRAVITY',2)", "1"},
                            {"SHOWSPECIALPOINTS('MAYBE')", "ERR 40"},
                            {"SHOWSPECIALPOINTS('ON')", "1"},
                            {"GETLYAPUNOVEXPONENTS()", "0"},
                            {"GETLYAPUNOVEXPONENTS(1,2)", "0"},
                            {"CALCLYAPUNOVBIFURCATION()", "1"},
                            {"CALCLYAPUNOVBIFURCATION(1)", "ERR 40"},
                            {"GETCORRELATIONDIM()", "ERR 40"},
                            {"QUERY()", "ERR 40"},
                            {"QUERY('Delay?', 10)", ""},
                            {"PLOTFUNCTION(0)", "ERR 40"},
                            {"PLOTFUNCTION(8)", "1"},
                            {"PLOTFUNCTION(3)", "0"},
                            {"COPYOUTPUT(1)", "ERR 40"},
                            {"SAVEOUTPUT(1)", "ERR 40"},
                            {"SETTITLETEXT('')", "ERR 40"},
                            {"SETTITLETEXT()", "ERR 40"},
                            {"SETLABELTEXT(5,'x')", "0"},
                            {"SETLABELTEXT(0)", "ERR 40"},
                            {"UPDATESCREEN(1,2)", "ERR 40"},
                            {"SETVIEWPORT(30)", "ERR 40"},
                            {"GETVIEWPORT()", "ERR 40"},
                            {"SETTSLENGTH(10)", "ERR 40"},
                            {"SETTSLENGTH()", "ERR 40"},
                            {"SETTSOFFSET(1)", "ERR 40"},
                            {"SETMAXDIMENSION()", "ERR 40"},
                            {"GETMAXDIMENSION(1)", "ERR 40"},
                            {"RANKTS()", "1"},
                            {"RANKTS(1)", "0"},
                            {"RANKTS(7,-1)", "1"},
                        });
    // The requests in row order; rows with ERR 40 add nothing, nor do SAVETS(1,0), PLOTFUNCTION(3)
    // or RANKTS(1), which return 0 on their own. The same function may use two commands:
    // CALCMUTUALINFORMATION sends 308 without arguments and 1001 with four, CALCFILLFACTOR 310 and
    // 1000, RANKTS 319 and 320.
    EXPECT_THAT(main.commands(),
                ElementsAre(301, 316, 307, 308, 1001, 309, 1002, 317, 310, 1000, 314, 305, 102,
                            1003, 103, 1005, 1006, 1007, 1008, 318, 619, 418, 319, 320));
    expectOnePostPerRequest(main);
    // Only the two refused special points beeped.
    EXPECT_EQ(main.shell.callsOf("beep").size(), 2u);
}

// Accepts all requests and then looks at what each one carried. The checks index the requests by
// row, so a new row in the table shifts the numbers below it.
TEST(KovRexx, RequestsCarryTheirParameters) {
    FakeMainSide main;
    main.setPolicy([](int command, kov::REXXSTRUCT& rexx) {
        // MleText works in both directions: it brings the prompt to the dialog and takes the
        // answer back, which QUERY then returns. The recorded copy checked below still holds the
        // prompt, so it dates from before this write.
        if (command == kov::kRexxCmdInputDialog) {
            std::strcpy(rexx.MleText, "12");
        }
        return true;
    });
    expectResults(main, {
                            {"CALCFILLFACTOR(1,10,100)", "0"},
                            {"CALCMUTUALINFORMATION(' 2', '+20', '-3x', 'abc')", "0"},
                            {"RANKTS(7,-1)", "0"},
                            {"ADDSPECIALPOINTS('CENTRE_OF_GRAVITY',2)", "0"},
                            {"SHOWSPECIALPOINTS('OFF')", "0"},
                            {"QUERY('Delay?', 10)", "12"},
                            {"QUERY('Delay?', 10, 3)", "12"},
                            {"SAVEMETAFILE('plot.svg')", "0"},
                            {"LOADTS('/data/series.nld')", "0"},
                        });
    std::vector<kovtest::Seen> requests;
    // Keeps the requests to the main window and drops the other messages the macro causes, so that
    // index n is row n of the table.
    for (const kovtest::Seen& s : main.seen()) {
        if (s.message.target == kMainWindow) {
            requests.push_back(s);
        }
    }
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_EQ(requests[0].message.mp1, 1000);
    EXPECT_EQ(requests[0].ipar_1, 1);
    EXPECT_EQ(requests[0].ipar_2, 10);
    EXPECT_EQ(requests[0].ipar_3, 100);
    // Arguments are read up to the first character that does not fit a number: ' 2' gives 2, '+20'
    // gives 20, '-3x' gives -3, and 'abc', with no digits at all, gives 0.
    EXPECT_EQ(requests[1].ipar_1, 2);
    EXPECT_EQ(requests[1].ipar_2, 20);
    EXPECT_EQ(requests[1].ipar_3, -3);
    EXPECT_EQ(requests[1].ipar_4, 0);
    EXPECT_EQ(requests[2].message.mp1, 320);
    // RANKTS(7,-1) is not refused; its values are replaced before sending, the 7 by 4 and the -1
    // by 3.
    EXPECT_EQ(requests[2].ipar_1, 4);
    EXPECT_EQ(requests[2].ipar_2, 3);
    // 65538 is 65536 + 2: the 2 of the call sits in the low 16 bits, with a 1 in the 16 bits
    // above.
    EXPECT_EQ(requests[3].message.mp2, 65538);
    EXPECT_EQ(requests[4].message.mp2, 0);
    EXPECT_EQ(requests[5].MleText, "Delay?");
    EXPECT_EQ(requests[5].RxText, "10");
    // With a third argument the default is not handed over. The empty text also shows that the 10
    // of the previous request does not linger in the shared record.
    EXPECT_EQ(requests[6].RxText, "");
    EXPECT_EQ(requests[7].MleText, "plot.svg");
    // LOADTS passes its name in the series header and not in MleText, unlike SAVEMETAFILE in the
    // line before.
    EXPECT_EQ(main.store.Header.FileName, "/data/series.nld");
}

TEST(KovRexx, ValuesOfALoadedSeries) {
    FakeMainSide main;
    main.setPolicy([](int, kov::REXXSTRUCT&) { return true; });
    loadSeries(main, 64, 3, {1.0, 0.8, 0.5, 0.3, 0.35, -0.1, -0.2, 0.1});
    // By the getters below, the first two values answer for argument 1 (delay 5, dimension 3), the
    // third and the fifth for argument 0 (delay 2, dimension 4).
    main.store.Emb = {5, 3, 2, 0, 4};
    // GETACFMIN with 1 finds the first minimum: 0.3 at lag 3, between 0.5 and 0.35. With 3 it
    // gives the last lag before the sign changes: 0.35 at lag 4 is followed by -0.1. A second
    // argument of 1 asks for the lag, 0 for the value there. The setter rows have to stay behind
    // the getters of the initial values, since they overwrite them.
    expectResults(main, {
                            {"GETTSLENGTH()", "64"},      {"GETTSDIM()", "3"},
                            {"GETDELAY(1)", "5"},         {"GETDELAY(0)", "2"},
                            {"GETEMBEDDINGDIM(1)", "3"},  {"GETEMBEDDINGDIM(0)", "4"},
                            {"GETACFMIN(1,1)", "3"},      {"GETACFMIN(1,0)", "0.300000"},
                            {"GETACFMIN(2,1)", "3"},      {"GETACFMIN(3,1)", "4"},
                            {"GETACFMIN(4,1)", "ERR 40"}, {"SETDELAY(0)", "1"},
                            {"GETDELAY(0)", "ERR 40"},    {"SETDELAY(7)", "0"},
                            {"GETDELAY(0)", "7"},         {"SETEMBEDDINGDIM(-1)", "1"},
                            {"PLOT1D(4)", "ERR 40"},      {"PLOT1D(2)", "0"},
                            {"PLOTACF(3)", "0"},          {"PLOT3D('MODELL')", "0"},
                            {"PLOTFUNCTION(4096)", "0"},  {"UPDATESCREEN(5)", "0"},
                        });
    // A setter that answers 1 has still stored its value: -1 is in the record now, just as the 0
    // of SETDELAY(0) made the next GETDELAY(0) an incorrect call.
    EXPECT_EQ(main.store.Emb.Used_dim_E, -1);
    // One command for each of the four accepted plots, in row order. UPDATESCREEN is sent as a
    // repaint message and not as a command, so it is missing here although it returned 0.
    EXPECT_THAT(main.commands(), ElementsAre(403, 416, 412, 432));
    // Plot requests and the repaint ran with RexxPaint 1; it is 0 again afterwards.
    for (const kovtest::Seen& s : main.seen()) {
        if (s.message.target == kMainWindow) {
            EXPECT_EQ(s.RexxPaint, 1);
        }
    }
    // The flag has to be back at 0, or a later repaint that no macro asked for would look like the
    // answer to a plot request.
    EXPECT_EQ(main.rexx.RexxPaint.load(), 0);
    EXPECT_EQ(main.rexx.ipar_4, 1);
}

// The values fall steadily from 1.0 to 0.4, so there is no minimum to find. Lag 0 is the answer
// for "none", and its value is the 1.0 at the start, which a macro must not take for a minimum.
TEST(KovRexx, GetAcfMinWithoutAQualifyingLagReportsLagZero) {
    FakeMainSide main;
    loadSeries(main, 16, 1, {1.0, 0.9, 0.8, 0.7, 0.6, 0.5, 0.45, 0.4});
    expectResults(
        main, {{"GETACFMIN(1,1)", "0"}, {"GETACFMIN(1,0)", "1.000000"}, {"GETACFMIN(2,1)", "0"}});
}

// No policy is set, so a request would be refused and give 1. The 0 for component 4 therefore
// comes from the function itself, without asking the main side; component 5 is beyond the four
// columns and an incorrect call.
TEST(KovRexx, PlotOfAFourthComponentDoesNothing) {
    FakeMainSide main;
    loadSeries(main, 32, 4);
    expectResults(main, {{"PLOT1D(4)", "0"}, {"PLOTACF(4)", "0"}, {"PLOT1D(5)", "ERR 40"}});
    EXPECT_TRUE(main.commands().empty());
}

TEST(KovRexx, LengthAndOffsetStayInsideTheLoadedBlock) {
    FakeMainSide main;
    main.setPolicy([](int, kov::REXXSTRUCT&) { return true; });
    loadSeries(main, 64, 2);
    // Shorter than the 64 loaded rows, so that accepting SETTSLENGTH(64) below proves that the
    // limit is the loaded length and not the current one.
    main.store.Header.Size = 32;
    // Offset plus length may not exceed the 64 loaded rows. At length 64 an offset of 1 would
    // reach 65 and is refused; at length 40 an offset of 25 also reaches 65, while 24 ends exactly
    // at 64.
    expectResults(main, {
                            {"SETTSLENGTH(0)", "ERR 40"},
                            {"SETTSLENGTH(65)", "ERR 40"},
                            {"SETTSLENGTH(64)", "0"},
                            {"SETTSOFFSET(1)", "ERR 40"},
                            {"SETTSLENGTH(40)", "0"},
                            {"SETTSOFFSET(-1)", "ERR 40"},
                            {"SETTSOFFSET(25)", "ERR 40"},
                            {"SETTSOFFSET(24)", "0"},
                        });
    EXPECT_EQ(main.store.Header.Size, 40);
    // Lengths are written to the header without a request. Moving the start needs the main side,
    // so the one accepted offset is the one command, and it carries the offset in ipar_1.
    ASSERT_THAT(main.commands(), ElementsAre(111));
    EXPECT_EQ(main.seen().back().ipar_1, 24);
}

TEST(KovRexx, SaveTsSelectsAvailableResults) {
    FakeMainSide main;
    main.setPolicy([](int, kov::REXXSTRUCT&) { return true; });
    kov::SAVESTRUCT& s = main.store.Saving;
    // Zero marks a result that does not exist; a selection must leave such an entry alone.
    s.Ts = 0;
    s.Acf = 1;
    s.Fft = 0;
    expectResults(main, {{"SAVETS(1+128+4, 1, 'out')", "0"}, {"SAVETS(2, -1, 'neg')", "ERR 40"}});
    // The second call stored its name and selection before it refused the format.
    EXPECT_EQ(main.store.Header.FileName, "neg");
    // The state after the second call with its selection 2: Acf is 1 and Entropy is 2. The entries
    // set to 0 above are still 0, although the first call asked for the series with the 1 in its
    // sum.
    EXPECT_EQ(s.Ts, 0);
    EXPECT_EQ(s.Acf, 1);
    EXPECT_EQ(s.Fft, 0);
    EXPECT_EQ(s.Entropy, 2);
    // Still the format of the first call: the refused -1 was not stored, unlike the name and the
    // selection given with it.
    EXPECT_EQ(s.Format, 1);
    EXPECT_THAT(main.commands(), ElementsAre(1005));
}

// A series file name is handed on whole (the workbench refuses one too long for its field, as a
// cut name would name another file); other texts are cut to their fields.
TEST(KovRexx, LongTextsAreCutToTheirFields) {
    FakeMainSide main;
    main.setPolicy([](int, kov::REXXSTRUCT&) { return true; });
    const std::string macro =
        "name = copies('x', 400)\n"
        "call LOADTS name\n"
        "call SAVEMETAFILE name\n"
        "say copies('y', 300)\n";
    EXPECT_EQ(main.run(macro).StartRc, 0);
    EXPECT_EQ(main.store.Header.FileName, std::string(400, 'x'));
    const std::vector<kovtest::Seen> seen = main.seen();
    // Needed before seen[1] is read: the first message is LOADTS, the second SAVEMETAFILE.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[1].MleText, std::string(255, 'x'));
    // The 300 characters arrive as one line of 254; the rest is dropped and does not turn into a
    // second line. This limit is one less than the 255 of MleText.
    ASSERT_EQ(main.output().size(), 1u);
    EXPECT_EQ(main.output()[0], std::string(254, 'y'));
}

TEST(KovRexx, VisualModeAndOtherSubcommands) {
    FakeMainSide main;
    // Starts without an output window, so the first VISUALMODE ON really has to open one.
    main.rexx.hwndRexx = 0;
    // Each subcommand overwrites rc, hence the copies in r1 and r2. The window is opened again
    // before they are said, because a say without a window goes to standard output and would not
    // be in main.output().
    const std::string macro =
        "'VISUALMODE ON'\n"
        "say 'rc=' || rc\n"
        "call COPYOUTPUT\n"
        "call SAVEOUTPUT\n"
        "'VISUALMODE OFF'\n"
        "'VISUALMODE SIDEWAYS'\n"
        "r1 = rc\n"
        "'PLOT'\n"
        "r2 = rc\n"
        "'VISUALMODE ON'\n"
        "say r1 '/' r2\n"
        "return 5\n";
    const kov::MacroResult r = main.run(macro);
    EXPECT_EQ(r.StartRc, 0);
    EXPECT_EQ(r.ReturnCode, 5);
    const std::vector<std::string> out = main.output();
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "rc=0");
    EXPECT_EQ(out.back(), "CALCULATION FAILURE / CALCULATION FAILURE");
    std::vector<std::pair<int, long>> windowCommands;
    // Leaves the window commands and drops lines of output and the end notice, which arrive as
    // other messages. The two failing subcommands, SIDEWAYS and PLOT, add no entry to the expected
    // list.
    for (const kovtest::Seen& s : main.seen()) {
        if (s.message.msg == kov::kRexxWmCommand) {
            windowCommands.emplace_back(s.message.target, static_cast<long>(s.message.mp1));
        }
    }
    EXPECT_THAT(windowCommands,
                ElementsAre(std::pair(1, 618L), std::pair(2, 3103L), std::pair(2, 3102L),
                            std::pair(2, 1L), std::pair(1, 618L)));
    // The end of the macro is announced to the window still open.
    EXPECT_EQ(main.seen().back().message.msg, kov::kRexxMsgEnded);
}

TEST(KovRexx, OutputWindowRequestsWithoutAWindowReportFailure) {
    FakeMainSide main;
    main.rexx.hwndRexx = 0;
    // The exit code hands back the rc of VISUALMODE OFF, so 0 means that closing a window that is
    // not open counts as success.
    const kov::MacroResult r = main.run(
        "say COPYOUTPUT() SAVEOUTPUT()\n'VISUALMODE OFF'\n"
        "exit rc\n");
    EXPECT_EQ(r.ReturnCode, 0);
    // With no window there is nobody to tell: neither the two output functions nor the end of the
    // macro sends a message.
    EXPECT_TRUE(main.seen().empty());
}

TEST(KovRexx, TraceOutputGoesThroughTheExit) {
    FakeMainSide main;
    main.run("trace r\nx = 1 + 2\ntrace off\nsay 'x is' x\n");
    const std::vector<std::string> out = main.output();
    // One traced clause may give several lines, so the test fixes just the first line and the
    // last, the say after tracing was switched off.
    ASSERT_GE(out.size(), 2u);
    EXPECT_THAT(out.front(), ::testing::HasSubstr("x = 1 + 2"));
    EXPECT_EQ(out.back(), "x is 3");
}

TEST(KovRexx, MacroThatCannotRunReportsItsError) {
    FakeMainSide main;
    const kov::MacroResult syntax = main.run("say 'x' (\n");
    EXPECT_TRUE(syntax.Started);
    // StartRc is the interpreter's error number negated: error 36, the unmatched parenthesis,
    // comes back as -36. Started is true all the same, since it tells that the macro was handed to
    // the interpreter and not that it ran well.
    EXPECT_EQ(syntax.StartRc, -36);
    // The path goes straight into the record and InstallHandler is called directly, because
    // main.run() takes the text of a macro and not the name of a file.
    std::strcpy(main.rexx.RunFile, "/nonexistent/macro.cmd");
    EXPECT_EQ(kov::InstallHandler(&main.rexx).StartRc, -3);
}

// A macro that recurses without end is halted before the stack of its thread runs out: it ends
// with error 11 and the next macro runs as ever.
TEST(KovRexx, EndlessRecursionEndsWithError11AndTheSessionGoesOn) {
    if (kov::test::kInterpreterTracebackOverflows) {
        GTEST_SKIP() << "the interpreter's traceback of a deep error writes past its buffer";
    }
    FakeMainSide main;
    const kov::MacroResult deep =
        main.run("call r 1\nexit 0\nr: procedure\n  call r arg(1) + 1\n");
    EXPECT_TRUE(deep.Started);
    // Started with error 11, as the failure came while the macro was running and not from the
    // registration.
    EXPECT_EQ(deep.StartRc, -11);
    EXPECT_EQ(main.run("return 5").ReturnCode, 5);
}

TEST(KovRexx, RegistrationsEndWithTheMacroAndASecondRunWorks) {
    FakeMainSide main;
    for (int i = 0; i < 2; ++i) {
        // The run and the queries share one thread, so a registration left behind by the macro
        // would be visible to them. A fresh thread for each round shows that the second run does
        // not depend on the thread of the first.
        std::thread t([&] {
            EXPECT_EQ(main.runHere("return 3").ReturnCode, 3);
            for (const char* name : {"CALCAUTOCORRELATION", "RANKTS", "QUERY"}) {
                // RexxQueryFunction returns 0 for a registered name, so a nonzero value means that
                // the name is gone.
                EXPECT_NE(RexxQueryFunction(name), 0u) << name;
            }
        });
        t.join();
    }
}

// Occupies a name that KOVREXX wants for itself; the test never gets as far as calling it.
APIRET APIENTRY OtherProgramsFunction(PCSZ, ULONG, PRXSTRING, PCSZ, PRXSTRING) { return 0; }

TEST(KovRexx, FailedRegistrationDeregistersAllAndBeeps) {
    FakeMainSide main;
    std::thread t([&] {
        // Taking GETTSDIM beforehand makes its registration fail halfway through a start, which
        // must then undo the names already registered.
        ASSERT_EQ(RexxRegisterFunctionExe("GETTSDIM", OtherProgramsFunction), 0u);
        const kov::MacroResult r = main.runHere("call CALCAUTOCORRELATION\n");
        EXPECT_FALSE(r.Started);
        EXPECT_NE(RexxQueryFunction("CALCAUTOCORRELATION"), 0u);
        // The clean-up covers the whole set of names and not just those this start had added, so
        // the foreign GETTSDIM goes too.
        EXPECT_NE(RexxQueryFunction("GETTSDIM"), 0u);
    });
    t.join();
    // The macro's own request is absent: after a failed registration its text is not run at all.
    EXPECT_TRUE(main.commands().empty());
    const auto beeps = main.shell.callsOf("beep");
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].a, 100);
    EXPECT_EQ(beeps[0].b, 100);
}

TEST(KovRexx, SecondStartWhileAMacroRunsIsRefused) {
    FakeMainSide main;
    // Two semaphores fix the order: inQuery tells that the first macro is running and waiting in
    // its dialog, release holds it there until the second start has returned. Without them the
    // second start could come too early or too late to meet a running macro.
    kov::EventSemaphore inQuery;
    kov::EventSemaphore release;
    kov::MacroResult second;
    main.setPolicy([&](int command, kov::REXXSTRUCT& rexx) {
        if (command == kov::kRexxCmdInputDialog) {
            inQuery.post();
            release.wait();
            std::strcpy(rexx.MleText, "answer");
        }
        return true;
    });
    std::thread starter([&] {
        inQuery.wait();
        // Has its own record, so the refusal cannot come from state in the first one's record. The
        // start must return at once: if it waited for the first macro, release would never be
        // posted and the test would hang.
        FakeMainSide other;
        second = other.runHere("return 9");
        release.post();
    });
    // The second say calls a KOVREXX function after the refused start, which shows that the
    // refusal did not deregister the functions of the macro still running.
    const kov::MacroResult first = main.run("say QUERY('?')\nsay GETLYAPUNOVEXPONENTS()\n");
    starter.join();
    EXPECT_FALSE(second.Started);
    EXPECT_TRUE(first.Started);
    EXPECT_THAT(main.output(), ElementsAre("answer", "0"));
}

TEST(KovRexx, RequestProtocolUnderLoad) {
    FakeMainSide main;
    // Accepts even commands and refuses odd ones, so that both outcomes alternate under load.
    main.setPolicy([](int command, kov::REXXSTRUCT&) { return command % 2 == 0; });
    const kov::MacroResult r = main.run(
        "n = 0\n"
        "do i = 1 to 300\n"
        "  n = n + CALCAUTOCORRELATION() + LOADTS() + UPDATESCREEN() + RANKTS(i, i)\n"
        "end\n"
        "return n\n");
    // Each round adds 1: CALCAUTOCORRELATION sends 301, which is odd and refused, while LOADTS
    // (102), RANKTS (320) and UPDATESCREEN give 0. An answer paired with the wrong request would
    // shift the sum.
    EXPECT_EQ(r.ReturnCode, 300);
    // Three commands in each of 300 rounds; the repaint of UPDATESCREEN is not counted as a
    // command.
    EXPECT_EQ(main.commands().size(), 900u);
    expectOnePostPerRequest(main);
}

TEST(KovRexx, ViewAnglesUsePiAs31415) {
    // 30 * 3.1415 / 180 is 0.5235833, whereas the full value of pi gives 0.5235988. The tolerance
    // is tight enough to tell the two apart.
    EXPECT_NEAR(kov::ViewAngleToRadians(30), 0.5235833, 1e-7);
    // Whole degrees must survive the way there and back. As the way back cuts off fractions, a
    // product that fell just short of a whole number would lose a degree.
    for (int degrees : {0, 1, 30, 60, 89, 90, 179, 180, 270, 359, -30, -45}) {
        EXPECT_EQ(kov::ViewAngleToDegrees(kov::ViewAngleToRadians(degrees)), degrees);
    }
    // Cut off towards zero, not rounded: 0.99 degrees is 0.
    EXPECT_EQ(kov::ViewAngleToDegrees(0.99 * 3.1415 / 180.0), 0);
    // Beyond the int range in single precision: clamped, never an out-of-range conversion.
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    EXPECT_EQ(kov::ViewAngleToDegrees(kov::ViewAngleToRadians(kMax)), kMax);
    EXPECT_EQ(kov::ViewAngleToDegrees(kov::ViewAngleToRadians(kMin)), kMin);
    EXPECT_EQ(kov::ViewAngleToDegrees(1e300), kMax);
    // NaN compares false with both limits, so clamping alone does not cover it.
    EXPECT_EQ(kov::ViewAngleToDegrees(std::nan("")), 0);
}

}  // namespace

namespace {

TEST(KovRexx, WithoutAWindowSayGoesToStandardOutputAndErrorsToStandardError) {
    FakeMainSide main;
    main.rexx.hwndRexx = 0;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    main.run("say 'first'\nsay 'second'\n");
    main.run("say 'x' (\n");
    // One capture spans both runs, so the exact comparison of out also shows that the failed macro
    // wrote nothing to standard output.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "first\nsecond\n");
    EXPECT_THAT(err, ::testing::StartsWith("Error 36 running"));
    EXPECT_TRUE(main.seen().empty());
}

TEST(KovRexx, PrintScreenUsesTheLastApplicationDefaultQueue) {
    FakeMainSide main;
    main.setPolicy([](int, kov::REXXSTRUCT&) { return true; });
    main.rexx.EnumPrinterQueues = [] {
        // The application default is the bit of value 4, set in b (4) and c (5 = 4 + 1). The last
        // queue, d, has just the 1 and must not be taken; the request then carries index 2, which
        // is c counted from 0.
        return std::vector<kov::PRQINFO3>{{"a", 0}, {"b", 4}, {"c", 5}, {"d", 1}};
    };
    expectResults(main, {{"PRINTSCREEN()", "0"}});
    ASSERT_THAT(main.commands(), ElementsAre(1004));
    EXPECT_EQ(main.seen()[0].ipar_1, 2);
}

TEST(KovRexx, NumbersAreReadAsLeadingDecimalIntegers) {
    FakeMainSide main;
    // The result 1 marks a value that is not positive. 'x5' and '-' hold no leading number and
    // read as 0; eleven nines exceed the int range and become its largest value instead of
    // wrapping round.
    expectResults(main, {
                            {"SETDELAY('  12abc')", "0"},
                            {"SETDELAY('1e3')", "0"},
                            {"SETDELAY('x5')", "1"},
                            {"SETDELAY('-')", "1"},
                            {"SETDELAY('99999999999')", "0"},
                            {"GETDELAY(0)", "2147483647"},
                            {"SETDELAY(' -4')", "1"},
                        });
    // The last row answered 1, yet its -4 was stored.
    EXPECT_EQ(main.store.Emb.Used_delay, -4);
}

}  // namespace

namespace {

TEST(RexxFiles, ChoosingAndEditingMacros) {
    kov::HeadlessShell shell;
    kov::REXXSTRUCT rexx;
    rexx.pShell = &shell;
    std::strcpy(rexx.RunFile, "/old/run.cmd");

    // The answers of the file dialog in order, nullopt being a cancel: three for the GetRexxFile
    // calls, two for the EditRexxFile calls. NewRexxFile opens no dialog and uses none.
    shell.scriptFiles({std::nullopt, "/m/a.cmd", std::string(300, 'p'), std::nullopt, "/m/b.cmd"});
    // A return of 1 means that no file was chosen, and RunFile keeps its former name.
    EXPECT_EQ(kov::GetRexxFile(&rexx, "/home/u/macros"), 1);
    EXPECT_STREQ(rexx.RunFile, "/old/run.cmd");
    EXPECT_EQ(kov::GetRexxFile(&rexx, "/home/u/macros/"), 0);
    EXPECT_STREQ(rexx.RunFile, "/m/a.cmd");
    // A path longer than RunFile holds is not cut into another file's name.
    EXPECT_EQ(kov::GetRexxFile(&rexx, ""), 1);
    EXPECT_STREQ(rexx.RunFile, "/m/a.cmd");
    const auto dialogs = shell.callsOf("fileDialog");
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[0].caption, "Open a REXX File");
    EXPECT_EQ(dialogs[0].text, "/home/u/macros/*.cmd");
    // A trailing slash in the folder is not doubled, so both spellings give the same pattern.
    EXPECT_EQ(dialogs[1].text, "/home/u/macros/*.cmd");
    EXPECT_EQ(dialogs[2].text, "/*.cmd");

    // Edit with a cancelled dialog starts nothing; then the editor gets the chosen file.
    EXPECT_EQ(kov::EditRexxFile(&rexx, "/m", "my editor"), 0);
    // Unlike a cancelled GetRexxFile, a cancelled edit clears RunFile, so the earlier macro is no
    // longer selected, and it still returns 0.
    EXPECT_STREQ(rexx.RunFile, "");
    EXPECT_TRUE(shell.callsOf("startProgram").empty());
    EXPECT_EQ(kov::EditRexxFile(&rexx, "/m", "my editor"), 0);
    EXPECT_EQ(kov::NewRexxFile(&rexx, "my editor"), 0);
    EXPECT_STREQ(rexx.RunFile, "");
    const auto starts = shell.callsOf("startProgram");
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[0].caption, "my editor");
    EXPECT_EQ(starts[0].text, "/m/b.cmd");
    EXPECT_EQ(starts[1].text, "NewFile");
    // No beep so far, so the single one counted below belongs to the editor that fails to start.
    EXPECT_TRUE(shell.callsOf("beep").empty());

    shell.setProgramsStart(false);
    kov::NewRexxFile(&rexx, "missing-editor");
    const auto beeps = shell.callsOf("beep");
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].a, 1000);
    EXPECT_EQ(beeps[0].b, 1000);
}

}  // namespace

namespace {

// The main side of kovcli macro, driven here as the macro thread would drive it.
class RexxHostRequests : public ::testing::Test {
protected:
    RexxHostRequests() : host(wb, {}) {
        EXPECT_TRUE(host.prepare("/m/run.cmd", macroShell, mle));
        // Stands in for reading a file: it runs inside handleMessage while a load request is being
        // carried out, which is the moment to change RexxPaint as the macro thread might.
        wb.setLoader([this](kov::HEADER& h) {
            h.Size = 64;
            h.ndim = 1;
            // Once the load is answered, the macro's next request may be a plot: the macro
            // thread can set RexxPaint before the main thread has repainted after the load.
            rexx().RexxPaint = nextRequestPaints ? 1 : 0;
            return kov::AllocateBlock(64);
        });
    }

    kov::REXXSTRUCT& rexx() { return wb.records().KovRexx; }

    // Handles one request as the macro sends it and returns how often "\SEM32\KOVREXX" was
    // posted for it.
    unsigned long posts(const kov::Message& request, int rexxPaint) {
        // Starts at 1 so that a 0 afterwards can only have been written while the request was
        // handled.
        rexx().ReturnFlag = 1;
        rexx().RexxPaint = rexxPaint;
        // The reset has to come before the request, as the macro side does it. The count read
        // afterwards then covers this request alone: 0 would leave the macro waiting, 2 would
        // answer its next request too early.
        rexx().hev->reset();
        host.handleMessage(request);
        return rexx().hev->postCount();
    }

    kov::HeadlessShell shell;
    kov::HeadlessShell macroShell;
    kov::EventSemaphore mle;
    // Declared after the shell it uses and before the host that refers to it; members are
    // destroyed in reverse, so neither outlives what it points to.
    kov::Workbench wb{shell};
    kov::RexxHost host;
    bool nextRequestPaints = false;
};

TEST_F(RexxHostRequests, EveryRequestIsAnsweredByOnePost) {
    using kov::kMainWindow;
    using kov::kRexxWmCommand;
    const kov::Message load{kMainWindow, kRexxWmCommand, kov::kRexxCmdLoadFile, 0};
    EXPECT_EQ(posts(load, 0), 1u);
    nextRequestPaints = true;
    EXPECT_EQ(posts(load, 0), 1u) << "the repaint after the load answered the next request";

    // Plot requests and UPDATESCREEN are answered by their repaint, refused plots at once.
    const struct {
        kov::Message request;
        // The flag expected after the request: 1 for one carried out, 0 for the refused plot.
        int ReturnFlag;
    } paints[] = {
        {{kMainWindow, kRexxWmCommand, 402, 0}, 1},
        {{kMainWindow, kRexxWmCommand, 418, 0}, 0},
        {{kMainWindow, kov::kRexxWmPaint, 0, 0}, 1},
    };
    for (const auto& p : paints) {
        EXPECT_EQ(posts(p.request, 1), 1u) << p.request.mp1;
        EXPECT_EQ(rexx().ReturnFlag, p.ReturnFlag) << p.request.mp1;
    }
}

}  // namespace

namespace {

TEST(KovRexxHalt, AHaltedMacroEndsAtItsNextCall) {
    kovtest::FakeMainSide main;
    std::thread closing([] {
        // Gives the macro time to enter its loop, so that the halt meets a running macro.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kov::RexxHaltMacro();
    });
    // The loop has no way out of its own and its function sends no request, so run() returns here
    // only if the halt takes effect at a call.
    const kov::MacroResult r = main.run("/* */\ndo forever\n  n = GETMAXDIMENSION()\nend\n");
    closing.join();
    EXPECT_TRUE(r.Started);
    EXPECT_NE(r.StartRc, 0);
    // The next macro runs normally.
    EXPECT_EQ(main.run("/* */\nreturn 3\n").ReturnCode, 3);
}

}  // namespace

namespace {

// Closing the workbench while a macro waits for a request that the main thread will not carry
// out: the macro is halted, the request fails and the thread is joined.
TEST(MacroRunnerClose, ClosingHaltsTheMacroAndFailsItsRequest) {
    kov::test::TempDir tmp("kov-macro-close");
    const std::string file = (tmp.path() / "loop.cmd").string();
    // After the failed LOADTS the macro spins in calls without end. Failing the request is
    // therefore not enough to finish the thread; the halt has to reach it as well.
    std::ofstream(file) << "/* */\nr = LOADTS('none.nld')\ndo forever\n  call SETMAXDIMENSION 5\nend\n";
    kov::HeadlessShell shell;
    kov::HeadlessShell macroShell;
    kov::Workbench wb(shell);
    kov::RexxHost host(wb, nullptr);
    // Held by pointer so that the test can destroy the runner while the workbench and the host
    // live on. The three callbacks prepare the record for a file, run the macro and halt it.
    auto thread = std::make_unique<kov::MacroRunner>(
        wb,
        [&](const std::string& f) { return host.prepare(f, macroShell, kov::RexxMleSemaphore()); },
        [](kov::REXXSTRUCT* r) { kov::InstallHandler(r); }, kov::RexxHaltMacro);
    thread->attach(wb.registry());
    // The answer for the file dialog that command 617 opens, so it must be set before the command.
    shell.scriptFiles({file});
    ASSERT_EQ(wb.command(617), kov::CommandResult::Started);
    // The LOADTS request arrives and stays unanswered.
    std::optional<kov::Message> request;
    // Polls until the macro thread has sent its request. The test thread plays the main side and
    // never passes the message to the host, so the macro stays blocked in LOADTS.
    while (!(request = wb.queue().take(std::chrono::milliseconds(50)))) {
    }
    EXPECT_EQ(request->mp1, 1003);
    // The destructor does the closing: it must wake the waiting request with a failure, halt the
    // macro and join the thread. If one of these steps were missing, the test would hang here.
    thread.reset();
    // A new macro runs normally afterwards.
    std::ofstream(file) << "/* */\nreturn 0\n";
    // Uses the same workbench and host as the closed runner, so a halt or a closed state left
    // behind would show. As the last local it is destroyed first, while both still exist.
    kov::MacroRunner next(
        wb,
        [&](const std::string& f) { return host.prepare(f, macroShell, kov::RexxMleSemaphore()); },
        [](kov::REXXSTRUCT* r) { kov::InstallHandler(r); }, kov::RexxHaltMacro);
    next.attach(wb.registry());
    shell.scriptFiles({file});
    EXPECT_EQ(wb.command(617), kov::CommandResult::Started);
}

}  // namespace
