export default {
  lost: 'Conexiune pierdută — antenă offline',
  restored: 'Conexiune restabilită',
  diagnose: 'Diagnosticare',
  dismiss: 'Respinge',
  lostAnnouncement: 'Conexiunea cu antena Starlink s-a pierdut',
  restoredAnnouncement: 'Conexiunea cu antena Starlink a fost restabilită',
};
