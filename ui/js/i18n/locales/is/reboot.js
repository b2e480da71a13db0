export default {
  title: 'Endurræsa loftnetið?',
  message: 'Starlink-loftnetið endurræsist og verður ótengt í um það bil 2–3 mínútur.',
  warningTitle: 'Virkar tengingar rofna',
  warningBody: 'Öll tæki á netinu missa netaðgang tímabundið.',
  cancel: 'Hætta við',
  confirm: 'Endurræsa núna',
  countdown: 'Endurræsir eftir {{seconds}}…',
  rebooting: 'Endurræsir…',
  sent: 'Skipun um endurræsingu send',
  restarting: 'Loftnetið endurræsist…',
  failed: 'Endurræsing mistókst',
  close: 'Loka',
};
