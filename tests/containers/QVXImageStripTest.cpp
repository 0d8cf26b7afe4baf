// How image strips grow: in allocation steps, never past 32768 pixels.
#include <containers/QVXImageRecords.h>

#include <gtest/gtest.h>

using namespace qvx;

namespace {

TEST(ImageStripGrowth, GrowsByTheAllocationStepOnlyWhenACellDoesNotFit) {
    struct Case {
        int stripWidth, used, cellWidth, allocBy, cells, expected;
    } cases[] = {
        {0, 0, 16, 4, 1, 64},            // the first image makes room for four
        {64, 16, 16, 4, 3, 64},          // the next three fit
        {64, 64, 16, 4, 1, 128},         // the fifth widens to eight cells
        {0, 0, 16, 4, 0, 0},             // nothing to add
        {0, 0, 10, 1, 3, 30},            // a step of one cell
        {32704, 32704, 16, 4, 4, 32768}, // the last step that fits exactly
        {100, 20, 16, 4, 5, 100},        // spare room past the used part is used first
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrownStripWidth(c.stripWidth, c.used, c.cellWidth, c.allocBy, c.cells),
                  c.expected)
            << c.stripWidth << " " << c.used << " " << c.cells;
}

TEST(ImageStripGrowth, TwoThousandFortyEightCellsOfSixteenFillTheWidestStrip) {
    EXPECT_EQ(GrownStripWidth(0, 0, 16, 4, 2048), QVXMaxStripWidth);
    try {
        GrownStripWidth(0, 0, 16, 4, 2049);
        FAIL() << "no error";
    } catch (const EInvalidGraphicOperation& e) {
        EXPECT_EQ(e.Message(), u"Too many images");
    }
    // A step that does not divide the limit stops below it.
    EXPECT_THROW(GrownStripWidth(32736, 32736, 16, 3, 1), EInvalidGraphicOperation);
    // Room past the limit (a full strip widened by Delete) does not let the cells pass it.
    EXPECT_EQ(GrownStripWidth(32832, 32752, 16, 4, 1), 32832);
    EXPECT_THROW(GrownStripWidth(32832, 32752, 16, 4, 2), EInvalidGraphicOperation);
}

} // namespace
