/*
 * Checks that the recorder prints a line for an item only when its shown text differs from the
 * last one printed. Each item is watched under a name with a function that gives its current text;
 * flush asks for these texts and prints the differences with the given time. Changes therefore
 * collect between flushes, and only the state at the flush counts. Events are printed at once,
 * after the changes still waiting.
 */
#include "replay/DisplayRecorder.h"

#include "platform/view/ProgressIndicator.h"
#include "platform/view/TextField.h"
#include "replay/DisplayLine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestrova::replay {
namespace {

using platform::ProgressIndicator;
using platform::TextField;

class DisplayRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorder.watch("title", title, [this] { return quotedText(title->stringValue()); });
        recorder.watch("bar", bar, [this] {
            return barState(bar->isIndeterminate(), bar->doubleValue(), bar->maxValue());
        });
    }
    // The lines printed since the last call.
    std::string printed() {
        // Taking the text also empties the stream, so each check sees only what was printed after
        // the one before; a bare call throws away the first full listing.
        std::string lines = out.str();
        out.str("");
        return lines;
    }

    // The stream is declared before the recorder, which is built on it and so must be constructed
    // later and destroyed earlier.
    std::ostringstream out;
    DisplayRecorder recorder{out};
    std::shared_ptr<TextField> title = TextField::labelWithString("kestrova 正在更新");
    std::shared_ptr<ProgressIndicator> bar = ProgressIndicator::make();
};

TEST_F(DisplayRecorderTest, PrintsEverythingFirstThenOnlyWhatChanged) {
    recorder.flush(0);
    EXPECT_EQ(printed(), "0.000 title \"kestrova 正在更新\"\n0.000 bar indeterminate\n");
    recorder.flush(0.25);
    EXPECT_EQ(printed(), "");

    title->setStringValue("更新完成");
    recorder.flush(0.5);
    EXPECT_EQ(printed(), "0.500 title \"更新完成\"\n");

    // A change the state does not show prints nothing.
    bar->setMinValue(0);
    // The bar's text is made of its mode, value and maximum, so a new minimum leaves it the same.
    recorder.flush(0.75);
    EXPECT_EQ(printed(), "");
}

TEST_F(DisplayRecorderTest, ChangesWithinOneStepPrintAsTheStateTheyEndIn) {
    recorder.flush(0);
    printed();
    bar->stopAnimation();
    bar->setIndeterminate(false);
    bar->setMaxValue(100);
    bar->setDoubleValue(100);
    title->setStringValue("a");
    // The title passes through "a" but is back at its printed text by the flush, so only the bar
    // gets a line, and that one shows its final state.
    title->setStringValue("kestrova 正在更新");
    recorder.flush(20.25);
    EXPECT_EQ(printed(), "20.250 bar determinate 100/100\n");
}

TEST_F(DisplayRecorderTest, AnEventComesAfterTheChangesMadeBeforeIt) {
    recorder.flush(0);
    printed();
    title->setStringValue("更新未能完成");
    // The title's line comes out here, before the event and with the event's time; the flush after
    // it finds nothing left to print.
    recorder.printEvent(3, "attention", "informational");
    recorder.flush(3);
    recorder.printEvent(3, "marker", "presenter-finished");
    EXPECT_EQ(printed(), "3.000 title \"更新未能完成\"\n3.000 attention informational\n3.000 marker presenter-finished\n");
}

TEST_F(DisplayRecorderTest, ItemsWithoutAViewPrintWhenTheirOwnerNotesAChange) {
    double alpha = 1;
    recorder.watch("window", [&] { return std::string(alpha >= 1 ? "shown" : "fading"); });
    recorder.flush(0);
    printed();
    alpha = 0.5;
    // The text function would now say "fading", but flush does not find that out by itself: with
    // no view to report the change, the owner has to call noteChange first.
    recorder.flush(1);
    EXPECT_EQ(printed(), "") << "no change was noted";
    recorder.noteChange();
    recorder.flush(1);
    EXPECT_EQ(printed(), "1.000 window fading\n");
}

} // namespace
} // namespace kestrova::replay
