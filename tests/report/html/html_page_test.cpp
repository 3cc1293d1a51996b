// The page's assembly: its places filled once, nothing in the data able to
// end a script element, and the page names of many logs.
#include "tools/report/html_report.h"

#include <gtest/gtest.h>

#include "tests/report/weave_model.h"
#include "tools/report/html_summary.h"

TEST(FillTemplate, EachPlaceFilledAndAValueNeverFilledAgain) {
  EXPECT_EQ(FillTemplate("<{{A}}|{{B}}|{{A}}>", {{"A", "{{B}}"}, {"B", "2"}}), "<{{B}}|2|{{B}}>");
  EXPECT_EQ(FillTemplate("no places", {{"A", "1"}}), "no places");
}

TEST(ScriptSafeJson, NoStringCanCloseTheScriptElement) {
  EXPECT_EQ(ScriptSafeJson("{\"log\": \"</script><script>alert(1)</script>\"}"),
            "{\"log\": \"\\u003c/script>\\u003cscript>alert(1)\\u003c/script>\"}");
}

TEST(HtmlReport, ALogNamedLikeMarkupStaysText) {
  const std::vector<FrameScores> log = ModelLog(TelecinedFrames(40, true));
  const std::string name = "</script><img src=x onerror=alert(1)>.log";
  const std::string page = HtmlReport(name, log, AnalyseScores(log), {}, nullptr, {});
  EXPECT_EQ(page.find("</script><img"), std::string::npos);
  EXPECT_NE(page.find("&lt;/script&gt;&lt;img"), std::string::npos);  // the title
  // Nothing for the browser to fetch: no address of any kind outside data:.
  for (const char* fetch : {"http:", "https:", "//cdn", "src=\"/", "url("}) {
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;
  }
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

TEST(PageFileName, PlainNamesUniqueAndNeverTheTable) {
  std::set<std::string> taken;
  EXPECT_EQ(PageFileName("logs/film it's.mkv.log", taken), "film_it_s.mkv.log.html");
  EXPECT_EQ(PageFileName("other/film it's.mkv.log", taken), "film_it_s.mkv.log-2.html");
  EXPECT_EQ(PageFileName("C:\\logs\\a.log", taken), "a.log.html");
  EXPECT_EQ(PageFileName("index", taken), "index-log.html");
  EXPECT_EQ(PageFileName("../.hidden", taken), "log.hidden.html");
  EXPECT_EQ(PageFileName("logs/", taken), "log.html");
}
