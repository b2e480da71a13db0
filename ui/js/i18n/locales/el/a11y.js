export default {
  skipToContent: 'Μετάβαση στο κύριο περιεχόμενο',
  closeEsc: 'Κλείσιμο (Esc)',
  dismiss: 'Παράβλεψη',
  mainNavigation: 'Κύρια πλοήγηση',
};
