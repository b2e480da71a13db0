export default {
  generatingPdfReport: 'Generating PDF report...',
  pdfReportSaved: 'PDF report saved to Downloads: {{filename}}',
  pdfSavedToDownloads: 'Saved to Downloads: {{filename}}',
  pdfExportFailed: 'PDF export failed: {{error}}',
  exportFailed: 'Export failed: {{error}}',
};
