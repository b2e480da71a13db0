export default {
  lost: 'Η σύνδεση χάθηκε – η κεραία είναι εκτός σύνδεσης',
  restored: 'Η σύνδεση αποκαταστάθηκε',
  diagnose: 'Διάγνωση',
  dismiss: 'Παράβλεψη',
  lostAnnouncement: 'Η σύνδεση με την κεραία Starlink χάθηκε',
  restoredAnnouncement: 'Η σύνδεση με την κεραία Starlink αποκαταστάθηκε',
};
