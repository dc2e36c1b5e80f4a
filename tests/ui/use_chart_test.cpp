// SPDX-License-Identifier: GPL-3.0-or-later
// The family dialog's chart, as a parent reads it: from its grab.
#include <QDate>
#include <QtTest>

#include <climits>
#include <vector>

#include "day_time_text.h"
#include "use_chart.h"

namespace {

using vespra::FamilyDay;
using vespra::UseChart;

// Fourteen days to 2026-12-15 (a Tuesday): an hour a day allowed; day 3 over
// it, day 9 with no use stored, today with ten minutes' extra.
std::vector<FamilyDay> fortnight() {
    std::vector<FamilyDay> days;
    const QDate today(2026, 12, 15);
    for (int back = 13; back >= 0; --back) {
        const int i = 13 - back;
        FamilyDay day{today.addDays(-back).toString(Qt::ISODate), 40 * 60, 3600, 0};
        if (i == 3) day.seconds = 80 * 60;
        if (i == 9) day.seconds = 0;
        if (i == 13) day = FamilyDay{day.date, 20 * 60, 3600 + 600, 600};
        days.push_back(day);
    }
    return days;
}

// Pixels of a colour in a column of the plot (the legend above it has the same colours).
int countOf(const UseChart& chart, const QImage& image, int x, const QColor& colour) {
    const int bottom = chart.barRect(0).bottom();
    int found = 0;
    for (int y = bottom + 1 - chart.heightOf(INT_MAX); y <= bottom; ++y)
        if (QColor(image.pixel(x, y)) == colour) ++found;
    return found;
}

}  // namespace

class UseChartTest : public QObject {
    Q_OBJECT

private slots:
    void labelsNeverRunTogether_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("the smallest") << 0;
        QTest::newRow("the dialog's") << 460;
        QTest::newRow("wide") << 900;
    }
    void labelsNeverRunTogether() {
        QFETCH(int, width);
        UseChart chart;
        chart.setDays(fortnight());
        chart.resize(std::max(width, chart.minimumWidth()), 200);
        const std::vector<QRect> labels = chart.labelRects();
        std::vector<QRect> shown;
        for (const QRect& label : labels)
            if (!label.isEmpty()) shown.push_back(label);
        QVERIFY(shown.size() >= 4);
        QVERIFY2(!labels.back().isEmpty(), "today is always labelled");
        for (std::size_t i = 0; i + 1 < shown.size(); ++i)
            QVERIFY2(!shown[i].intersects(shown[i + 1]), qPrintable(QStringLiteral("%1 px wide").arg(chart.width())));
        // Wide enough, every day has its own.
        if (width == 900) QCOMPARE(shown.size(), labels.size());
    }

    void aParentReadsItAtAGlance() {
        UseChart chart;
        chart.setDays(fortnight());
        chart.resize(560, 220);
        const QImage shot = chart.grab().toImage();
        const auto column = [&](int index) { return chart.barRect(index).center().x(); };
        // An ordinary day in the bar's colour, as high as its use; the day over its allowance in another.
        QCOMPARE(countOf(chart, shot, column(0), UseChart::BarColour), chart.heightOf(40 * 60) - 0);
        QCOMPARE(countOf(chart, shot, column(3), UseChart::BarColour), 0);
        QVERIFY(countOf(chart, shot, column(3), UseChart::OverColour) >= chart.heightOf(80 * 60) - 2);
        // The allowance's line on a day with no use too.
        QCOMPARE(countOf(chart, shot, column(9), UseChart::AllowanceColour), 2);
        // Today: its slot marked, its extra apart above the line.
        QVERIFY(countOf(chart, shot, column(13), UseChart::TodayColour) > 0);
        QCOMPARE(countOf(chart, shot, column(12), UseChart::TodayColour), 0);
        QVERIFY(countOf(chart, shot, column(13), UseChart::ExtraColour) >= chart.heightOf(600) - 2);
        // A scale: grid lines every half hour up to the top (two hours here).
        QCOMPARE(chart.gridStep(), 30 * 60);
        // A bar's value on hover.
        QCOMPARE(chart.valueText(3), QStringLiteral("周六 12-05：用了 1:20，当天的时间 1:00，超出 0:20"));
        QCOMPARE(chart.valueText(13), QStringLiteral("周二 12-15：用了 0:20，当天的时间 1:00，加时 0:10"));
        if (const QString folder = qEnvironmentVariable("VESPRA_ARTEFACTS"); !folder.isEmpty()) {
            QDir().mkpath(folder);
            shot.save(folder + QStringLiteral("/use-chart.png"));
        }
    }

    void theScaleGrowsWithTheDays() {
        UseChart chart;
        std::vector<FamilyDay> days = fortnight();
        days[5].seconds = 7 * 3600;
        chart.setDays(days);
        QCOMPARE(chart.gridStep(), 3600);
        days[5].seconds = 12 * 3600;
        chart.setDays(days);
        QCOMPARE(chart.gridStep(), 2 * 3600);
        // The day's time as a parent reads and types it.
        QCOMPARE(vespra::durationText(65 * 60), QStringLiteral("1:05"));
        QCOMPARE(vespra::durationText(45 * 60 + 30), QStringLiteral("0:45:30"));
        for (const char* bad : {"90", "1:5", "1:60", "25:00", "24:00:01", "-1:00", "1:00:00:00", ""})
            QVERIFY2(!vespra::parseDuration(QString::fromLatin1(bad)), bad);
        QCOMPARE(vespra::parseDuration(QStringLiteral("1:30")), std::optional<int>(90 * 60));
        QCOMPARE(vespra::parseDuration(QStringLiteral("24:00")), std::optional<int>(24 * 3600));
    }
};

QTEST_MAIN(UseChartTest)
#include "use_chart_test.moc"
