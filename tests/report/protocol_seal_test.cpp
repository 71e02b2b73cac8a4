// The seal a protocol carries in its XMP metadata, written and read back, and what the reader
// makes of packets that do not hold together.
#include "report/protocol_seal.h"

#include <gtest/gtest.h>

#include "history/result_content.h"

namespace vantrel::report {
namespace {

// The number carries what XML makes difficult: markup characters, quotes, a sign outside ASCII,
// and a carriage return, which an XML reader turns into a line feed unless it was written as a
// character reference. The two results show both forms of key, 32 hex digits and "row-" with a
// number.
ProtocolSeal Sample() {
  ProtocolSeal seal;
  seal.protocolNumber = "42/2026 <\"A&B\"> \u2116 7\r";
  seal.madeAt = "2026-12-19T06:10:00Z";
  seal.results = {{"4f1c0d2e9a8b7c6d5e4f3a2b1c0d9e8f", history::Sha256Hex("one")},
                  {"row-125", history::Sha256Hex("two")}};
  // Computed from the results above, so the sample holds together; a test that changes the results
  // has to compute it again.
  seal.resultsDigest = ResultsDigest(seal.results);
  return seal;
}

// A packet inside the bytes of a file, as Qt puts it into a metadata stream.
std::string InPdf(const std::string& packet) {
  // Only as much of a PDF as the reader needs here, with no cross-reference table. The length
  // follows the packet, so it stays right for packets the tests have altered.
  return "%PDF-1.4\n2 0 obj\n<< /Type /Metadata /Subtype /XML /Length " +
         std::to_string(packet.size()) + " >>\nstream\n" + packet + "\nendstream\nendobj\n%%EOF\n";
}

// Changes the first match only. A missing text is reported as a failure, as the case would
// otherwise test an unaltered packet.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ProtocolSeal, WrittenAndReadBack) {
  const ProtocolSeal seal = Sample();
  const std::string packet = SealXmp(seal, "Protocol of analysis 42/2026 <&>");
  const SealReading r = ReadSeal(InPdf(packet));
  ASSERT_EQ(r.outcome, SealReading::Outcome::kFound) << r.damage.text;
  EXPECT_EQ(r.seal.protocolNumber, seal.protocolNumber);
  EXPECT_EQ(r.seal.madeAt, seal.madeAt);
  EXPECT_EQ(r.seal.results, seal.results);
  EXPECT_EQ(r.seal.resultsDigest, seal.resultsDigest);

  // A tool that rewrote the packet with its own prefix and quotes, and references for
  // characters, still gives the same seal; the last packet of ours is the one that counts.
  std::string rewritten = packet;
  // Ends because "p:" does not bring the searched text back. The declaration "xmlns:vseal=" has no
  // colon after the prefix and is left alone, so the next step changes it; without that the new
  // prefix would be bound to nothing.
  for (size_t at; (at = rewritten.find("vseal:")) != std::string::npos;)
    rewritten.replace(at, 6, "p:");
  rewritten = Replaced(rewritten, "xmlns:vseal=\"urn:vantrel:protocol-seal:1\"",
                       "xmlns:p = 'urn:vantrel:protocol-seal:1'");
  // The two references, one decimal and one hexadecimal, stand for "4" and "2", so the number read
  // must still be 42/2026.
  rewritten = Replaced(rewritten, "42/2026", "&#52;&#x32;/2026");
  // The older seal loses its second result but gets a digest that fits, so both packets are sound
  // in themselves and only their order decides. Two results in the reading show that the later one
  // was taken.
  ProtocolSeal older = seal;
  older.results.pop_back();
  older.resultsDigest = ResultsDigest(older.results);
  const SealReading again = ReadSeal(InPdf(SealXmp(older, "old")) + InPdf(rewritten));
  ASSERT_EQ(again.outcome, SealReading::Outcome::kFound) << again.damage.text;
  EXPECT_EQ(again.seal.protocolNumber, seal.protocolNumber);
  EXPECT_EQ(again.seal.results, seal.results);

  // Without results the packet holds the title and date only: no seal.
  ProtocolSeal none;
  none.madeAt = seal.madeAt;
  EXPECT_EQ(ReadSeal(InPdf(SealXmp(none, "t"))).outcome, SealReading::Outcome::kNone);
  // A long key is cut to its first eight characters, while a row key becomes "#" and its number.
  EXPECT_EQ(ShortKey(seal.results[0].key), "4f1c0d2e");
  EXPECT_EQ(ShortKey("row-125"), "#125");
  EXPECT_EQ(ShortDigest(seal.resultsDigest).size(), 19u);
  EXPECT_EQ(ShortDigest(seal.resultsDigest).substr(0, 4), seal.resultsDigest.substr(0, 4));
}

TEST(ProtocolSeal, PacketsThatDoNotHoldTogether) {
  const ProtocolSeal seal = Sample();
  const std::string packet = SealXmp(seal, "t");
  const std::string digest = seal.resultsDigest;
  std::string many = "<vseal:Results><rdf:Seq>";
  // The loop includes the limit itself, so it adds one entry more than is allowed, from row-1
  // upwards. The entries of the sample follow them in the list. Keys and digests are well formed,
  // so their form is no reason for a refusal.
  for (size_t i = 0; i <= kMaxSealedResults; ++i)
    many += "<rdf:li>row-" + std::to_string(i + 1) + " " + digest + "</rdf:li>";
  // An empty list with the digest of no results holds together but seals nothing.
  const size_t listFrom = packet.find("<vseal:Results>");
  const size_t listTo = packet.find("</vseal:Results>");
  const std::string noResults = Replaced(
      packet.substr(0, listFrom) + "<vseal:Results><rdf:Seq></rdf:Seq>" + packet.substr(listTo),
      digest + "</", ResultsDigest({}) + "</");
  // The outcomes draw a line: without a complete packet of ours there is no seal, even when the
  // end was merely cut off, whereas a complete packet of ours whose content fails a check is
  // damaged. A new case has to be placed on one side of it.
  const struct {
    const char* what;
    std::string pdf;
    SealReading::Outcome outcome;
  } cases[] = {
      {"no packet", "%PDF-1.4\n%%EOF\n", SealReading::Outcome::kNone},
      {"a packet of another program",
       InPdf("<?xpacket begin='' id='x'?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end='w'?>"),
       SealReading::Outcome::kNone},
      {"no end of the packet", InPdf(packet.substr(0, packet.size() - 20)),
       SealReading::Outcome::kNone},
      {"the digest of other results",
       InPdf(Replaced(packet, digest + "</", history::Sha256Hex("x") + "</")),
       SealReading::Outcome::kDamaged},
      {"a result dropped",
       InPdf(Replaced(packet, "<rdf:li>row-125 " + seal.results[1].digest + "</rdf:li>", "")),
       SealReading::Outcome::kDamaged},
      {"a name that is none", InPdf(Replaced(packet, "row-125", "row-0125")),
       SealReading::Outcome::kDamaged},
      {"a digest in capitals", InPdf(Replaced(packet, digest + "<", "X" + digest.substr(1) + "<")),
       SealReading::Outcome::kDamaged},
      {"no digest", InPdf(Replaced(packet, "<vseal:ResultsDigest>", "<vseal:Digest>")),
       SealReading::Outcome::kDamaged},
      {"markup in the number", InPdf(Replaced(packet, "42/2026", "<b>42</b>")),
       SealReading::Outcome::kDamaged},
      {"a character XML has not", InPdf(Replaced(packet, "42/2026", "&#0;")),
       SealReading::Outcome::kDamaged},
      {"a control character", InPdf(Replaced(packet, "42/2026", "\x01")),
       SealReading::Outcome::kDamaged},
      {"an entity of its own", InPdf(Replaced(packet, "42/2026", "&xxe;")),
       SealReading::Outcome::kDamaged},
      {"an entity without end", InPdf(Replaced(packet, "42/2026", "&amp")),
       SealReading::Outcome::kDamaged},
      {"no results", InPdf(noResults), SealReading::Outcome::kDamaged},
      {"too many results", InPdf(Replaced(packet, "<vseal:Results><rdf:Seq>", many)),
       SealReading::Outcome::kDamaged},
      {"a packet larger than any",
       InPdf(Replaced(packet, "<dc:title>", "<dc:title>" + std::string(kMaxXmpPacket, ' '))),
       SealReading::Outcome::kDamaged},
  };
  for (const auto& c : cases) {
    const SealReading r = ReadSeal(c.pdf);
    EXPECT_EQ(r.outcome, c.outcome) << c.what << ": " << r.damage.text;
    // Only damage has to be explained; the absence of a seal needs no text.
    if (c.outcome == SealReading::Outcome::kDamaged) {
      EXPECT_FALSE(r.damage.text.empty()) << c.what;
    }
  }
}

}  // namespace
}  // namespace vantrel::report
