/*
 * Turns the service's transcript XML into HTML in the caller's string and refills the caller's
 * speaker table on the way. The document is parsed namespace-aware with QDomDocument. Speakers
 * come from the "s" children of the one "sp" element. Paragraphs come from each "pa" under the
 * first "ch" and that element's first "se".
 */
#include "VTXTranscriptRendering.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QString>

namespace Veltrix {

namespace {

std::string Escaped(const QString& text)
{
    return text.toHtmlEscaped().toStdString();
}

}  // namespace

bool renderTranscriptHtml(TranscriptSpeakerTable& speakers, const std::string& transcriptXml, std::string& html)
{
    html.clear();
    QDomDocument document;
    if (!document.setContent(QString::fromStdString(transcriptXml), true))
        return false;
    const QDomElement root = document.documentElement();
    if (root.tagName() != "transcription") {
        qDebug() << "root tag wrong";
        return false;
    }

    // The table is cleared only after the parse and the root check pass, so a document rejected
    // there leaves the caller's speakers as they were.
    speakers.clear();
    const QDomNodeList sps = document.elementsByTagName("sp");
    // With no "sp" element, or several of them, the table stays empty and no paragraph gets a
    // heading.
    if (sps.size() == 1) {
        for (QDomElement s = sps.at(0).firstChildElement("s"); !s.isNull(); s = s.nextSiblingElement("s")) {
            sTranscriptSpeaker speaker{s.attribute("diarization").toStdString(), s.attribute("id").toStdString(),
                                       s.attribute("firstname").toStdString(), s.attribute("surname").toStdString()};
            speakers[speaker.id] = speaker;
        }
    }

    const QDomElement ch = root.firstChildElement("ch");
    if (ch.isNull()) {
        qDebug() << "ch node is null";
        return false;
    }
    const QDomElement se = ch.firstChildElement("se");
    if (se.isNull()) {
        qDebug() << "se item is null";
        return false;
    }
    for (QDomElement pa = se.firstChildElement("pa"); !pa.isNull(); pa = pa.nextSiblingElement("pa")) {
        // A missing attribute counts as "true". Only "true" and "True" ask for a label, so "TRUE"
        // or "1" gives none.
        const QString label = pa.attribute("scribeForceLabel", "true");
        const bool wantsLabel = label == "true" || label == "True";
        // A "pa" without an "s" attribute looks up speaker "0". An id that is not in the table
        // gives no heading, even when a label is asked for.
        auto speaker = speakers.find(pa.attribute("s", "0").toStdString());
        if (wantsLabel && speaker != speakers.end())
            html += "<h4>" + Escaped(QString::fromStdString(speaker->second.firstName)) + " " +
                    Escaped(QString::fromStdString(speaker->second.surname)) + "</h4>";
        html += "<p>";
        // Texts of consecutive "p" elements are joined with nothing between them, and empty ones
        // add nothing.
        for (QDomElement p = pa.firstChildElement("p"); !p.isNull(); p = p.nextSiblingElement("p")) {
            const QString text = p.text();
            if (!text.isEmpty())
                html += Escaped(text);
        }
        html += "</p>";
    }
    return true;
}

}  // namespace Veltrix
