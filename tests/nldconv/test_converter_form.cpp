// The converter dialog's rules without a window.
#include <gtest/gtest.h>

#include <filesystem>

#include "ConverterForm.h"
#include "LoadTestFiles.h"

namespace kov {
namespace {

using testing::TempDir;
using testing::WriteFile;

// Runs the work the form hands out, as the window's worker does.
void Load(ConverterForm& form, std::optional<CONVERTER> job) {
    // An empty optional means the form refused the request. ASSERT_TRUE then leaves this helper
    // before job is dereferenced, but the calling test itself goes on.
    ASSERT_TRUE(job);
    ASSERT_TRUE(form.busy());
    std::string refusal;
    READEROPTIONS options = ConverterReaderOptions();
    options.Refusal = [&refusal](const std::string& why) { refusal = why; };
    const bool read = LoadSource(*job, options);
    // Handing the job back with its outcome ends the busy state, so the form can take the next
    // request.
    form.loadFinished(std::move(*job), read, refusal);
}

TEST(ConverterForm, SourceDialogAnswersAndBusyRefusals) {
    TempDir dir;
    ConverterForm form;
    EXPECT_EQ(form.startFolder(), std::filesystem::current_path().string());
    EXPECT_FALSE(form.sourceChosen(std::nullopt));  // cancelled with no source yet
    EXPECT_EQ(form.fields().size, "0");
    EXPECT_EQ(form.fields().interval, "0.000000");

    const std::string source = dir.file("heart.txt");
    WriteFile(source, "1\n2\n3\n");
    std::optional<CONVERTER> job = form.sourceChosen(source);
    // While the load runs, every other action is refused.
    EXPECT_FALSE(form.sourceChosen(source));
    EXPECT_FALSE(form.dropped(source));
    EXPECT_FALSE(form.convertRequested("1", "1", 0));
    Load(form, std::move(job));
    EXPECT_EQ(form.fields().destination, source + ".ts.nld");
    EXPECT_EQ(form.fields().size, "3");
    EXPECT_EQ(form.startFolder(), dir.path().string());

    // The extra row tells a fresh read from kept fields: the size has to go from 3 to 4.
    WriteFile(source, "1\n2\n3\n4\n");
    Load(form, form.sourceChosen(std::nullopt));  // cancelled: the source is read again
    EXPECT_EQ(form.fields().size, "4");

    // The path is 301 characters long. The form hands out no job for it and sets the message, and
    // the same length given as a destination leaves the derived name in place.
    EXPECT_FALSE(form.dropped("/" + std::string(300, 'd')));
    EXPECT_EQ(form.fields().message, kFileNameTooLongText);
    form.destinationChosen("/" + std::string(300, 'd'));
    EXPECT_EQ(form.fields().destination, source + ".ts.nld");
}

TEST(ConverterForm, FieldsAreReadAsTheDialogReadsThem) {
    EXPECT_EQ(LeadingSize("1000 rows"), 1000);
    EXPECT_EQ(LeadingSize("x"), 0);
    EXPECT_EQ(LeadingSize("99999999999"), 0);
    EXPECT_EQ(LeadingSize("1e3"), 1000);  // exponent form: its value, when an exact integer
    EXPECT_EQ(LeadingSize("1e10"), 0);
    EXPECT_EQ(LeadingSize("2.5e0"), 0);
    EXPECT_EQ(LeadingInterval("0.000125s"), 0.000125);
    EXPECT_EQ(LeadingInterval("1e-3"), 0.001);
    EXPECT_EQ(LeadingInterval("abc"), 0.0);
    EXPECT_EQ(IntervalText(0.000125), "0.000125");
    EXPECT_EQ(IntervalText(1.0), "1.000000");
}

}  // namespace
}  // namespace kov
